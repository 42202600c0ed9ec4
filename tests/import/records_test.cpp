// Circuit database records: byte layout, reading by record number, failing
// writes and the stored text fields.
#include "import/records.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using tbytes = std::vector<char>;

// Builds the bytes of a record field by field at the offsets of the format.
struct tlayout {
  tbytes b;
  explicit tlayout(std::size_t size) : b(size, '\0') {}
  tlayout& le(std::size_t off, std::uint64_t v, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) b.at(off + i) = static_cast<char>((v >> (8 * i)) & 0xff);
    return *this;
  }
  tlayout& raw(std::size_t off, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) b.at(off + i) = s[i];
    return *this;
  }
};

tpasstr passtr(const std::string& bytes) {
  tpasstr p{};
  std::copy(bytes.begin(), bytes.end(), p.begin());
  return p;
}

tbytes written(const std::ostringstream& os) {
  const std::string s = os.str();
  return tbytes(s.begin(), s.end());
}

// For each record kind: its routines, and one record with every field set
// apart from its neighbours together with its bytes, built from the table of
// the format.  Text fields carry bytes behind their text; they belong to the
// field and travel with it.
template <class R>
struct tkind;

template <>
struct tkind<tprvek> {
  static constexpr std::int64_t size = 71;
  static void read(trecfile& f, tprvek& r) { read_prvek(f, r); }
  static int write(std::ostream& f, const tprvek& r) { return write_prvek(f, r); }
  static void number(tprvek& r, longint n) { r.cislo = n; }
  static tprvek value() {
    tprvek p;
    p.cislo = 0x04030201;
    p.jmeno = passtr("\x06inst_1\0zz"s);
    p.typ = passtr(
        "\x03"
        "DFFqq");
    p.tzhat = {'a', 'b', 'c', 'd', 'e', 'f'};
    p.pvst = 7;
    p.pvsvy = 8;
    p.pvyst = 0xf9;
    p.iprv = 5;
    p.pvrt = 0xbbaa;
    p.ivrt = -1;
    p.pvyrt = 65535;
    p.ivyrt = 0x7f00ff01;
    return p;
  }
  static tbytes bytes() {
    return tlayout(71)
        .le(0, 0x04030201, 4)
        .raw(4, "\x06inst_1\0zz"s)
        .raw(25,
             "\x03"
             "DFFqq")
        .raw(46, "abcdef")
        .le(52, 7, 1)
        .le(53, 8, 1)
        .le(54, 0xf9, 1)
        .raw(55, "\x05\0\0\0"s)
        .le(59, 0xbbaa, 2)
        .raw(61, "\xff\xff\xff\xff")
        .raw(65, "\xff\xff")
        .le(67, 0x7f00ff01, 4)
        .b;
  }
};

template <>
struct tkind<tbrana> {
  static constexpr std::int64_t size = 41;
  static void read(trecfile& f, tbrana& r) { read_brana(f, r); }
  static int write(std::ostream& f, const tbrana& r) { return write_brana(f, r); }
  static void number(tbrana& r, longint n) { r.cislo = n; }
  static tbrana value() {
    tbrana b;
    b.cislo = -2;
    b.jmeno = passtr(
        "\x03"
        "CLK" +
        std::string(17, 'x'));
    b.typ = 3;
    b.iprvku = 0x11223344;
    b.sspoje = 0x84;
    b.ispoje = 7;
    b.pvtv_po = 0x0102;
    b.ivtv_po = INT32_MIN;
    return b;
  }
  static tbytes bytes() {
    return tlayout(41)
        .raw(0, "\xfe\xff\xff\xff")
        .raw(4,
             "\x03"
             "CLK" +
                 std::string(17, 'x'))
        .le(25, 3, 1)
        .le(26, 0x11223344, 4)
        .le(30, 0x84, 1)
        .le(31, 7, 4)
        .le(35, 0x0102, 2)
        .raw(37, "\0\0\0\x80"s)
        .b;
  }
};

template <>
struct tkind<tspoj> {
  static constexpr std::int64_t size = 34;
  static void read(trecfile& f, tspoj& r) { read_spoj(f, r); }
  static int write(std::ostream& f, const tspoj& r) { return write_spoj(f, r); }
  static void number(tspoj& r, longint n) { r.cislo = n; }
  static tspoj value() {
    tspoj s;
    s.cislo = 0x0a0b0c0d;
    s.jmeno = passtr("\x14" + std::string(20, 'n'));
    s.podkud = 1;
    s.podkam = 2;
    s.pkam = 0xff;
    s.iprv = 7;
    s.sspoje = 8;
    s.prprbr = 1;
    return s;
  }
  static tbytes bytes() {
    return tlayout(34)
        .le(0, 0x0a0b0c0d, 4)
        .raw(4, "\x14" + std::string(20, 'n'))
        .le(25, 1, 1)
        .le(26, 2, 1)
        .le(27, 0xff, 1)
        .le(28, 7, 4)
        .le(32, 8, 1)
        .le(33, 1, 1)
        .b;
  }
};

template <>
struct tkind<tspi> {
  static constexpr std::int64_t size = 4;
  static void read(trecfile& f, tspi& r) { read_spi(f, r); }
  static int write(std::ostream& f, const tspi& r) { return write_spi(f, r); }
  static void number(tspi& r, longint n) { r = n; }
  static tspi value() { return -0x01020304; }
  static tbytes bytes() { return tlayout(4).raw(0, "\xfc\xfc\xfd\xfe").b; }
};

// A stream buffer that takes `capacity` bytes and refuses the rest, counting
// the writes that reach it.
class tlimited : public std::streambuf {
 public:
  explicit tlimited(std::size_t capacity) : capacity_(capacity) {}
  std::string taken;
  int writes = 0;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    ++writes;
    const auto k = std::min<std::streamsize>(n, static_cast<std::streamsize>(capacity_ - taken.size()));
    taken.append(s, static_cast<std::size_t>(k));
    return k;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

 private:
  std::size_t capacity_;
};

template <class R>
class RecordKind : public ::testing::Test {};

using tkinds = ::testing::Types<tprvek, tbrana, tspoj, tspi>;
TYPED_TEST_SUITE(RecordKind, tkinds);

TYPED_TEST(RecordKind, WriteGivesTheLayout) {
  using K = tkind<TypeParam>;
  std::ostringstream os;
  EXPECT_EQ(K::write(os, K::value()), 0);
  EXPECT_EQ(written(os), K::bytes());
}

// What is read from the layout writes back to the same bytes.
TYPED_TEST(RecordKind, ReadTakesTheLayout) {
  using K = tkind<TypeParam>;
  trecfile f;
  f.assign(K::bytes());
  TypeParam r{};
  K::read(f, r);
  EXPECT_TRUE(f.good());
  EXPECT_EQ(f.tell(), K::size);
  std::ostringstream os;
  ASSERT_EQ(K::write(os, r), 0);
  EXPECT_EQ(written(os), K::bytes());
}

// A file of n whole records: each is found at its number times the record
// length, and record n, behind the end, fails the stream; so does a record
// cut short at the end.
TYPED_TEST(RecordKind, ReadByRecordNumber) {
  using K = tkind<TypeParam>;
  constexpr int n = 4;
  std::ostringstream os;
  for (int k = 0; k < n; ++k) {
    TypeParam r = K::value();
    K::number(r, 100 + k);
    ASSERT_EQ(K::write(os, r), 0);
  }
  const tbytes whole = written(os);
  ASSERT_EQ(static_cast<std::int64_t>(whole.size()), n * K::size);

  trecfile f;
  f.assign(whole);
  for (int k : {2, 0, 3, 1}) {
    TypeParam r{};
    f.seek(k * K::size);
    K::read(f, r);
    ASSERT_TRUE(f.good()) << k;
    TypeParam expected = K::value();
    K::number(expected, 100 + k);
    std::ostringstream a, b;
    K::write(a, r);
    K::write(b, expected);
    EXPECT_EQ(a.str(), b.str()) << k;
  }
  TypeParam r{};
  f.seek(n * K::size);
  K::read(f, r);
  EXPECT_TRUE(f.failed());

  tbytes cut = whole;
  cut.pop_back();
  f.assign(cut);
  f.seek((n - 1) * K::size);
  K::read(f, r);
  EXPECT_TRUE(f.failed());
}

// A write is reported failed whichever field the stream fails on, and a
// stream that refuses the first field sees no further write.
TYPED_TEST(RecordKind, WriteFailureOnAnyField) {
  using K = tkind<TypeParam>;
  const tbytes expected = K::bytes();
  for (std::size_t capacity = 0; capacity <= expected.size(); ++capacity) {
    tlimited buf(capacity);
    std::ostream os(&buf);
    const int result = K::write(os, K::value());
    EXPECT_EQ(result, capacity == expected.size() ? 0 : 1) << "capacity " << capacity;
    EXPECT_EQ(buf.taken, std::string(expected.begin(), expected.begin() + capacity)) << "capacity " << capacity;
    if (capacity == 0) {
      EXPECT_EQ(buf.writes, 1);
    }
  }
}

TYPED_TEST(RecordKind, WriteToAFailedStream) {
  using K = tkind<TypeParam>;
  tlimited buf(1000);
  std::ostream os(&buf);
  os.setstate(std::ios_base::failbit);
  EXPECT_EQ(K::write(os, K::value()), 1);
  EXPECT_EQ(buf.writes, 0);
}

// Integer fields are little-endian whatever the host; all ones read as -1
// for a longint and 65535 for a word.
TEST(RecordFields, ValuesReadFromTheirBytes) {
  trecfile f;
  f.assign(tkind<tprvek>::bytes());
  tprvek p;
  read_prvek(f, p);
  ASSERT_TRUE(f.good());
  EXPECT_EQ(p.cislo, 0x04030201);
  EXPECT_EQ(passtr2stl(p.jmeno), "inst_1");
  EXPECT_EQ(passtr2stl(p.typ), "DFF");
  EXPECT_EQ(p.pvyst, 0xf9);
  EXPECT_EQ(p.iprv, 5);
  EXPECT_EQ(p.iprv * tbrana::kSize, 205);  // the element's first gate record
  EXPECT_EQ(p.pvrt, 0xbbaa);
  EXPECT_EQ(p.ivrt, -1);
  EXPECT_EQ(p.pvyrt, 65535);

  f.assign(tkind<tbrana>::bytes());
  tbrana b;
  read_brana(f, b);
  ASSERT_TRUE(f.good());
  EXPECT_EQ(b.cislo, -2);
  EXPECT_EQ(b.sspoje, 0x84);
  EXPECT_EQ(b.ispoje, 7);
  EXPECT_EQ(b.ivtv_po, INT32_MIN);

  f.assign(tkind<tspoj>::bytes());
  tspoj s;
  read_spoj(f, s);
  ASSERT_TRUE(f.good());
  EXPECT_EQ(s.pkam, 255);
  EXPECT_EQ(s.iprv, 7);
  EXPECT_EQ(s.iprv * kSpiSize, 28);  // the connection's first gate number
  EXPECT_EQ(passtr2stl(s.jmeno), std::string(20, 'n'));

  f.assign(tbytes(4, '\xff'));
  tspi spi = 0;
  read_spi(f, spi);
  EXPECT_TRUE(f.good());
  EXPECT_EQ(spi, -1);
}

TEST(RecordFile, OpensRegularFilesOnly) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::filesystem::path file = dir / ("ufm-records-" + std::to_string(::getpid()) + ".brn");
  {
    std::ofstream out(file, std::ios::binary);
    write_brana(out, tkind<tbrana>::value());
  }
  trecfile f;
  ASSERT_TRUE(f.open(file.string()));
  EXPECT_EQ(f.size(), tbrana::kSize);
  tbrana b;
  read_brana(f, b);
  EXPECT_TRUE(f.good());
  EXPECT_EQ(b.cislo, -2);
  std::filesystem::remove(file);

  trecfile g;
  EXPECT_FALSE(g.open(file.string()));
  EXPECT_FALSE(g.open(dir.string()));
}

TEST(RecordFile, FailureIsSticky) {
  trecfile f;
  f.assign(tbytes(8, '\1'));
  f.seek(-1);
  EXPECT_TRUE(f.failed());
  f.seek(0);  // a failed stream stays failed
  tspi spi = 0;
  read_spi(f, spi);
  EXPECT_TRUE(f.failed());

  f.assign(tbytes(8, '\1'));
  f.seek(1000);  // positioning past the end is allowed, reading there is not
  EXPECT_TRUE(f.good());
  read_spi(f, spi);
  EXPECT_TRUE(f.failed());
}

// The length byte says how much of the field is text.  Above 20 the text
// would leave its field; it is clipped to the field's 20 characters.
TEST(StoredText, ToString) {
  const std::string chars = "abcdefghijklmnopqrstu";  // 21 characters
  struct tcase {
    unsigned char length;
    std::string text;
  };
  const tcase cases[] = {
      {0, ""},
      {1, "a"},
      {19, chars.substr(0, 19)},
      {20, chars.substr(0, 20)},
      {21, chars.substr(0, 20)},
      {255, chars.substr(0, 20)},
  };
  for (const tcase& c : cases) {
    tpasstr field = passtr(static_cast<char>(c.length) + chars.substr(0, 20));
    EXPECT_EQ(passtr2stl(field), c.text) << int{c.length};
    EXPECT_EQ(passtr2stl(field.data()), c.text) << int{c.length};
  }
}

// The text goes into a destination of a given size, length byte first, and
// nothing is written past the destination.
TEST(StoredText, FromString) {
  struct tcase {
    std::size_t chars, size, length;  // length: the stored length byte
  };
  const tcase cases[] = {
      {300, 21, 20}, {21, 21, 20}, {20, 21, 20}, {3, 21, 3}, {0, 21, 0}, {300, 300, 255}, {255, 300, 255}, {5, 1, 0},
  };
  for (const tcase& c : cases) {
    std::string text(c.chars, ' ');
    for (std::size_t i = 0; i < c.chars; ++i) text[i] = static_cast<char>('a' + i % 26);
    std::vector<char> dest(c.size + 16, '#');
    EXPECT_EQ(stlstr2pas(text, dest.data(), c.size), dest.data());
    EXPECT_EQ(static_cast<unsigned char>(dest[0]), c.length) << c.chars << " into " << c.size;
    EXPECT_EQ(std::string(dest.begin() + 1, dest.begin() + 1 + c.length), text.substr(0, c.length));
    EXPECT_TRUE(std::all_of(dest.begin() + 1 + c.length, dest.end(), [](char x) { return x == '#'; }))
        << c.chars << " into " << c.size;
  }
  char none = '#';
  stlstr2pas("abc", &none, 0);
  EXPECT_EQ(none, '#');
}

// Into a record's field at most 20 characters go; the field next to it is
// untouched and the record writes as usual.
TEST(StoredText, IntoARecordField) {
  tprvek p;
  p.typ = passtr("\x02zz");
  stlstr2pas(std::string(300, 'x'), p.jmeno);
  EXPECT_EQ(passtr2stl(p.jmeno), std::string(20, 'x'));
  EXPECT_EQ(passtr2stl(p.typ), "zz");
  stlstr2pas("", p.jmeno);
  EXPECT_EQ(p.jmeno[0], '\0');
  EXPECT_EQ(p.jmeno[1], 'x');  // only the length byte was written
}

}  // namespace
