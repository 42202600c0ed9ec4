#include "import/records.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// The same from a record in memory, at byte `at` of it.
template <class T>
void dec(const char* r, std::size_t at, T& v) {
  std::make_unsigned_t<T> u;
  std::memcpy(&u, r + at, sizeof(T));
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
    std::make_unsigned_t<T> le = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) le = static_cast<decltype(le)>((le << 8) | ((u >> (8 * i)) & 0xff));
    u = le;
  }
  v = static_cast<T>(u);
}

template <std::size_t N>
void dec(const char* r, std::size_t at, std::array<char, N>& a) {
  std::memcpy(a.data(), r + at, N);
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

// Each reader decodes a whole record in place when it is there, and reads
// field by field otherwise, so that a record cut short fails the stream
// where a stream read would.
void read_prvek(trecfile& f, tprvek& p) {
  if (const char* r = f.take(tprvek::SIZE)) {
    dec(r, 0, p.cislo);
    dec(r, 4, p.jmeno);
    dec(r, 25, p.typ);
    dec(r, 46, p.tzhat);
    dec(r, 52, p.pvst);
    dec(r, 53, p.pvsvy);
    dec(r, 54, p.pvyst);
    dec(r, 55, p.iprv);
    dec(r, 59, p.pvrt);
    dec(r, 61, p.ivrt);
    dec(r, 65, p.pvyrt);
    dec(r, 67, p.ivyrt);
    return;
  }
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
  if (const char* r = f.take(tbrana::SIZE)) {
    dec(r, 0, b.cislo);
    dec(r, 4, b.jmeno);
    dec(r, 25, b.typ);
    dec(r, 26, b.iprvku);
    dec(r, 30, b.sspoje);
    dec(r, 31, b.ispoje);
    dec(r, 35, b.pvtv_po);
    dec(r, 37, b.ivtv_po);
    return;
  }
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
  if (const char* r = f.take(tspoj::SIZE)) {
    dec(r, 0, s.cislo);
    dec(r, 4, s.jmeno);
    dec(r, 25, s.podkud);
    dec(r, 26, s.podkam);
    dec(r, 27, s.pkam);
    dec(r, 28, s.iprv);
    dec(r, 32, s.sspoje);
    dec(r, 33, s.prprbr);
    return;
  }
  get(f, s.cislo);
  get(f, s.jmeno);
  get(f, s.podkud);
  get(f, s.podkam);
  get(f, s.pkam);
  get(f, s.iprv);
  get(f, s.sspoje);
  get(f, s.prprbr);
}

void read_spi(trecfile& f, tspi& spi) {
  if (const char* r = f.take(SPI_SIZE)) {
    dec(r, 0, spi);
    return;
  }
  get(f, spi);
}

int read_spi_list(trecfile& f, tspi* out, int n) {
  if (n <= 0) return 0;
  if (const char* r = f.take(static_cast<std::size_t>(n) * SPI_SIZE)) {
    for (int k = 0; k < n; ++k) dec(r, static_cast<std::size_t>(k) * SPI_SIZE, out[k]);
    return n;
  }
  // The list runs past the end: its entries one by one, as far as they go.
  int got = 0;
  while (got < n && f.good()) {
    tspi x = 0;
    read_spi(f, x);
    if (!f.good()) break;
    out[got++] = x;
  }
  return got;
}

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
