#include "import/records.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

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

// Every field of a record, in the order stored (no gaps between them).
template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, tprvek>
constexpr void each_field(R& p, F&& f) {
  f(p.cislo);
  f(p.jmeno);
  f(p.typ);
  f(p.tzhat);
  f(p.pvst);
  f(p.pvsvy);
  f(p.pvyst);
  f(p.iprv);
  f(p.pvrt);
  f(p.ivrt);
  f(p.pvyrt);
  f(p.ivyrt);
}
template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, tbrana>
constexpr void each_field(R& b, F&& f) {
  f(b.cislo);
  f(b.jmeno);
  f(b.typ);
  f(b.iprvku);
  f(b.sspoje);
  f(b.ispoje);
  f(b.pvtv_po);
  f(b.ivtv_po);
}
template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, tspoj>
constexpr void each_field(R& s, F&& f) {
  f(s.cislo);
  f(s.jmeno);
  f(s.podkud);
  f(s.podkam);
  f(s.pkam);
  f(s.iprv);
  f(s.sspoje);
  f(s.prprbr);
}

template <class R>
constexpr std::size_t stored_size() {
  R r{};
  std::size_t n = 0;
  each_field(r, [&](const auto& v) { n += sizeof v; });
  return n;
}
static_assert(stored_size<tprvek>() == tprvek::kSize);
static_assert(stored_size<tbrana>() == tbrana::kSize);
static_assert(stored_size<tspoj>() == tspoj::kSize);

// A reader decodes a whole record in place when it is there, and reads
// field by field otherwise, so that a record cut short fails the stream
// where a stream read would.
template <class R>
void read_record(trecfile& f, R& r) {
  if (const char* at = f.take(R::kSize)) {
    std::size_t offset = 0;
    each_field(r, [&](auto& v) {
      dec(at, offset, v);
      offset += sizeof v;
    });
    return;
  }
  each_field(r, [&](auto& v) { get(f, v); });
}

// Stops at the first field that fails.
template <class R>
int write_record(std::ostream& f, const R& r) {
  bool ok = true;
  each_field(r, [&](const auto& v) { ok = ok && put(f, v); });
  return ok ? 0 : 1;
}

}  // namespace

void read_prvek(trecfile& f, tprvek& p) { read_record(f, p); }
void read_brana(trecfile& f, tbrana& b) { read_record(f, b); }
void read_spoj(trecfile& f, tspoj& s) { read_record(f, s); }

void read_spi(trecfile& f, tspi& spi) {
  if (const char* r = f.take(kSpiSize)) {
    dec(r, 0, spi);
    return;
  }
  get(f, spi);
}

int read_spi_list(trecfile& f, tspi* out, int n) {
  if (n <= 0) return 0;
  if (const char* r = f.take(static_cast<std::size_t>(n) * kSpiSize)) {
    for (int k = 0; k < n; ++k) dec(r, static_cast<std::size_t>(k) * kSpiSize, out[k]);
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

int write_prvek(std::ostream& f, const tprvek& p) { return write_record(f, p); }
int write_brana(std::ostream& f, const tbrana& b) { return write_record(f, b); }
int write_spoj(std::ostream& f, const tspoj& s) { return write_record(f, s); }
int write_spi(std::ostream& f, const tspi& spi) { return put(f, spi) ? 0 : 1; }

std::string passtr2stl(const char* passtr) {
  std::size_t len = std::min<std::size_t>(static_cast<unsigned char>(passtr[0]), 20);
  return std::string(passtr + 1, len);
}

char* stlstr2pas(const std::string& stlstr, char* passtr, std::size_t size) {
  if (size == 0) return passtr;
  std::size_t len = std::min<std::size_t>({stlstr.size(), 255, size - 1});
  passtr[0] = static_cast<char>(len);
  std::memcpy(passtr + 1, stlstr.data(), len);  // NOLINT(bugprone-not-null-terminated-result): counted
  return passtr;
}
