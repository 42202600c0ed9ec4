#include "import/records.h"

#include <algorithm>

namespace {

// Integers travel little-endian whatever the host's byte order.
template <class T>
void get(trecfile& f, T& v) {
  unsigned char b[sizeof(T)] = {};
  f.read(b, sizeof(T));
  std::make_unsigned_t<T> u = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) u = static_cast<std::make_unsigned_t<T>>((u << 8) | b[i]);
  v = static_cast<T>(u);
}

template <std::size_t N>
void get(trecfile& f, std::array<char, N>& a) {
  f.read(a.data(), N);
}

template <class T>
bool put(std::ostream& f, T v) {
  unsigned char b[sizeof(T)];
  auto u = static_cast<std::make_unsigned_t<T>>(v);
  for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xff);
  f.write(reinterpret_cast<const char*>(b), sizeof(T));
  return !f.fail();
}

template <std::size_t N>
bool put(std::ostream& f, const std::array<char, N>& a) {
  f.write(a.data(), N);
  return !f.fail();
}

}  // namespace

void read_prvek(trecfile& f, tprvek& p) {
  get(f, p.cislo);
  get(f, p.jmeno);
  get(f, p.typ);
  get(f, p.tzhat);
  get(f, p.pvst);
  get(f, p.pvsvy);
  get(f, p.pvyst);
  get(f, p.iprv);
  get(f, p.pvrt);
  get(f, p.ivrt);
  get(f, p.pvyrt);
  get(f, p.ivyrt);
}

void read_brana(trecfile& f, tbrana& b) {
  get(f, b.cislo);
  get(f, b.jmeno);
  get(f, b.typ);
  get(f, b.iprvku);
  get(f, b.sspoje);
  get(f, b.ispoje);
  get(f, b.pvtv_po);
  get(f, b.ivtv_po);
}

void read_spoj(trecfile& f, tspoj& s) {
  get(f, s.cislo);
  get(f, s.jmeno);
  get(f, s.podkud);
  get(f, s.podkam);
  get(f, s.pkam);
  get(f, s.iprv);
  get(f, s.sspoje);
  get(f, s.prprbr);
}

void read_spi(trecfile& f, tspi& spi) { get(f, spi); }

int write_prvek(std::ostream& f, const tprvek& p) {
  bool ok = put(f, p.cislo) && put(f, p.jmeno) && put(f, p.typ) && put(f, p.tzhat) && put(f, p.pvst) &&
            put(f, p.pvsvy) && put(f, p.pvyst) && put(f, p.iprv) && put(f, p.pvrt) && put(f, p.ivrt) &&
            put(f, p.pvyrt) && put(f, p.ivyrt);
  return ok ? 0 : 1;
}

int write_brana(std::ostream& f, const tbrana& b) {
  bool ok = put(f, b.cislo) && put(f, b.jmeno) && put(f, b.typ) && put(f, b.iprvku) && put(f, b.sspoje) &&
            put(f, b.ispoje) && put(f, b.pvtv_po) && put(f, b.ivtv_po);
  return ok ? 0 : 1;
}

int write_spoj(std::ostream& f, const tspoj& s) {
  bool ok = put(f, s.cislo) && put(f, s.jmeno) && put(f, s.podkud) && put(f, s.podkam) && put(f, s.pkam) &&
            put(f, s.iprv) && put(f, s.sspoje) && put(f, s.prprbr);
  return ok ? 0 : 1;
}

int write_spi(std::ostream& f, const tspi& spi) { return put(f, spi) ? 0 : 1; }

std::string passtr2stl(const char* passtr) {
  std::size_t len = std::min<std::size_t>(static_cast<unsigned char>(passtr[0]), 20);
  return std::string(passtr + 1, len);
}

char* stlstr2pas(const std::string& stlstr, char* passtr, std::size_t size) {
  if (size == 0) return passtr;
  std::size_t len = std::min<std::size_t>({stlstr.size(), 255, size - 1});
  passtr[0] = static_cast<char>(len);
  std::memcpy(passtr + 1, stlstr.data(), len);
  return passtr;
}
