// Broken circuit databases: each gives its result code, never a crash or a
// read outside a file, and what was entered before the failure comes from
// whole records only.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <limits>

#include "loader_fixture.h"

using namespace loader_test;

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The sample database's four files as bytes, written once.
const tdbbytes& sample_bytes() {
  static const tdbbytes b = tdbbytes::read(write_db(sample_db(), "bad-sample"));
  return b;
}

// Record numbers in the sample (see loader_fixture.h).
constexpr int kCircuitRec = 1;
constexpr int kRegRec = 2;       // element 1, described (DFF)
constexpr int kPadRec = 5;       // element 4, no description
constexpr int kTriRec = 6;       // element 5, described, the last one
constexpr int kOutGateRec = 4;   // unit gate OUT
constexpr int kMuxBGateRec = 9;  // mux.B
constexpr int kLastNetRec = 9;   // the net of gate 51 alone, the last gate list

struct tbad {
  const char* what;
  std::function<void(tdbbytes&)> edit;
  terr code;
};

void PrintTo(const tbad& c, std::ostream* os) { *os << c.what; }

// "gate list before the start" -> GateListBeforeTheStart
std::string case_name(const ::testing::TestParamInfo<tbad>& info) {
  std::string name;
  bool up = true;
  for (const char* p = info.param.what; *p; ++p) {
    if (!std::isalnum(static_cast<unsigned char>(*p))) {
      up = true;
    } else {
      name += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      up = false;
    }
  }
  return name;
}

class BrokenDatabase : public ::testing::TestWithParam<tbad> {};

TEST_P(BrokenDatabase, GivesItsCode) {
  tdbbytes b = sample_bytes();
  GetParam().edit(b);
  std::string prefix = scratch("bad");
  b.write(prefix);
  truua u;
  describe_sample(u);
  EXPECT_EQ(load(u, prefix), GetParam().code);
  // A format error names one of the files and the record that failed there.
  if (GetParam().code == ERR_FORMAT) {
    const std::string place = format_place();
    EXPECT_EQ(place.rfind(prefix + ".", 0), 0u) << place;
    EXPECT_TRUE(place.find(", record ") != std::string::npos || place.find("before the start") != std::string::npos)
        << place;
  }
}

// The place of a format error: the file, the record and, for a record that
// an element record leads to, that element record.
TEST(BrokenDatabase, NamesTheFileAndTheRecord) {
  struct tcase {
    const char* what;
    std::function<void(tdbbytes&)> edit;
    std::string place;  // "@" for the prefix
  };
  const tcase cases[] = {
      {"gate file shorter than its header", [](tdbbytes& b) { b.file[BRN].resize(40); },
       "@.brn, record 0: cut short, the file ends inside it"},
      {"gate records past the end", [](tdbbytes& b) { b.set32(PRV, kPadRec, off::prv_iprv, kMax); },
       "@.brn, record 2147483647: past the end of the file (20 records), reached from @.prv, record 5"},
      {"connection before the start", [](tdbbytes& b) { b.set32(BRN, kOutGateRec, off::brn_ispoje, -1); },
       "@.spj: a record before the start of the file, reached from @.prv, record 1"},
      {"index cut short", [](tdbbytes& b) { b.file[SPI].resize(b.file[SPI].size() - 2); },
       "@.spi, record 19: cut short, the file ends inside it, reached from @.prv, record 6"},
  };
  for (const tcase& c : cases) {
    tdbbytes b = sample_bytes();
    c.edit(b);
    const std::string prefix = scratch("bad");
    b.write(prefix);
    truua u;
    describe_sample(u);
    EXPECT_EQ(load(u, prefix), ERR_FORMAT) << c.what;
    std::string want = c.place;
    for (std::size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, prefix);
    EXPECT_EQ(format_place(), want) << c.what;
  }
}

void date_byte(tdbbytes& b, tfile f, int i, char c) { b.set8(f, 0, off::jmeno + i, static_cast<std::uint8_t>(c)); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Headers, BrokenDatabase,
    ::testing::Values(
        tbad{"number differs in the gate file", [](tdbbytes& b) { b.set32(BRN, 0, off::cislo, 18); }, ERR_INCONSISTENT},
        tbad{"number differs in the connection file", [](tdbbytes& b) { b.set32(SPJ, 0, off::cislo, -17); },
             ERR_INCONSISTENT},
        tbad{"number differs in the index file", [](tdbbytes& b) { b.set32(SPI, 0, 0, 1); }, ERR_INCONSISTENT},
        tbad{"date differs in the connection file", [](tdbbytes& b) { date_byte(b, SPJ, 10, '2'); }, ERR_INCONSISTENT},
        tbad{"date differs in the gate file", [](tdbbytes& b) { date_byte(b, BRN, 1, '1'); }, ERR_INCONSISTENT},
        tbad{"date length byte differs", [](tdbbytes& b) { date_byte(b, BRN, 0, 9); }, ERR_INCONSISTENT},
        tbad{"bytes behind the ending zero differ",
             [](tdbbytes& b) {
               date_byte(b, BRN, 12, 'x');
               date_byte(b, SPJ, 20, 'y');
             },
             ERR_OK},
        tbad{"element file empty", [](tdbbytes& b) { b.file[PRV].clear(); }, ERR_FORMAT},
        tbad{"gate file shorter than its header", [](tdbbytes& b) { b.file[BRN].resize(40); }, ERR_FORMAT},
        tbad{"index file empty", [](tdbbytes& b) { b.file[SPI].clear(); }, ERR_FORMAT}),
    case_name);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenDatabase,
    ::testing::Values(tbad{"element file missing", [](tdbbytes& b) { b.present[PRV] = false; }, ERR_OPEN},
                      tbad{"gate file missing", [](tdbbytes& b) { b.present[BRN] = false; }, ERR_OPEN},
                      tbad{"connection file missing", [](tdbbytes& b) { b.present[SPJ] = false; }, ERR_OPEN},
                      tbad{"index file missing", [](tdbbytes& b) { b.present[SPI] = false; }, ERR_OPEN}),
    case_name);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Circuit, BrokenDatabase,
    ::testing::Values(
        tbad{"element file holds only the header", [](tdbbytes& b) { b.file[PRV].resize(71); }, ERR_NO_CIRCUIT},
        tbad{"circuit record cut short", [](tdbbytes& b) { b.file[PRV].resize(141); }, ERR_NO_CIRCUIT},
        tbad{"type of record 1 is not Circuit",
             [](tdbbytes& b) { b.set8(PRV, kCircuitRec, off::prv_typ + 1, 'c'); }, ERR_NO_CIRCUIT},
        tbad{"type of record 1 longer than Circuit",
             [](tdbbytes& b) { b.set8(PRV, kCircuitRec, off::prv_typ, 8); }, ERR_NO_CIRCUIT},
        tbad{"circuit gates before the start", [](tdbbytes& b) { b.set32(PRV, kCircuitRec, off::prv_iprv, -1); },
             ERR_FORMAT},
        tbad{"circuit gates at the most negative index",
             [](tdbbytes& b) { b.set32(PRV, kCircuitRec, off::prv_iprv, kMin); }, ERR_FORMAT},
        tbad{"circuit gates past the end", [](tdbbytes& b) { b.set32(PRV, kCircuitRec, off::prv_iprv, 20); },
             ERR_FORMAT},
        tbad{"circuit gates at the largest index",
             [](tdbbytes& b) { b.set32(PRV, kCircuitRec, off::prv_iprv, kMax); }, ERR_FORMAT},
        tbad{"more circuit inputs than the gate file holds",
             [](tdbbytes& b) { b.set8(PRV, kCircuitRec, off::prv_pvst, 255); }, ERR_FORMAT},
        tbad{"unit gate's connection before the start",
             [](tdbbytes& b) { b.set32(BRN, kOutGateRec, off::brn_ispoje, -1); }, ERR_FORMAT},
        tbad{"unit gate's connection at the largest index",
             [](tdbbytes& b) { b.set32(BRN, kOutGateRec, off::brn_ispoje, kMax); }, ERR_FORMAT},
        tbad{"unit gate's connection past the end",
             [](tdbbytes& b) { b.set32(BRN, kOutGateRec, off::brn_ispoje, 10); }, ERR_FORMAT}),
    case_name);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Elements, BrokenDatabase,
    ::testing::Values(
        tbad{"undescribed element's gates before the start",
             [](tdbbytes& b) { b.set32(PRV, kPadRec, off::prv_iprv, -5); }, ERR_FORMAT},
        tbad{"undescribed element's gates at the largest index",
             [](tdbbytes& b) { b.set32(PRV, kPadRec, off::prv_iprv, kMax); }, ERR_FORMAT},
        tbad{"undescribed element with more outputs than the gate file holds",
             [](tdbbytes& b) { b.set8(PRV, kPadRec, off::prv_pvyst, 200); }, ERR_FORMAT},
        // The transfer search of a described element reads its gates first.
        tbad{"described element's gates before the start",
             [](tdbbytes& b) { b.set32(PRV, kRegRec, off::prv_iprv, kMin); }, ERR_INCONSISTENT},
        tbad{"described element's gates past the end", [](tdbbytes& b) { b.set32(PRV, kRegRec, off::prv_iprv, 100); },
             ERR_INCONSISTENT},
        tbad{"described element with more inputs than the gate file holds",
             [](tdbbytes& b) { b.set8(PRV, kTriRec, off::prv_pvst, 255); }, ERR_INCONSISTENT},
        tbad{"described element with more outputs than the gate file holds",
             [](tdbbytes& b) { b.set8(PRV, kTriRec, off::prv_pvyst, 255); }, ERR_FORMAT},
        tbad{"element gate's connection before the start",
             [](tdbbytes& b) { b.set32(BRN, kMuxBGateRec, off::brn_ispoje, kMin); }, ERR_FORMAT},
        tbad{"element gate's connection is the header, which lists no gate",
             [](tdbbytes& b) { b.set32(BRN, kMuxBGateRec, off::brn_ispoje, 0); }, ERR_OK}),
    case_name);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Connections, BrokenDatabase,
    ::testing::Values(
        tbad{"gate list before the start", [](tdbbytes& b) { b.set32(SPJ, 3, off::spj_iprv, -1); }, ERR_FORMAT},
        tbad{"gate list at the most negative index", [](tdbbytes& b) { b.set32(SPJ, 3, off::spj_iprv, kMin); },
             ERR_FORMAT},
        tbad{"gate list at the largest index", [](tdbbytes& b) { b.set32(SPJ, 3, off::spj_iprv, kMax); }, ERR_FORMAT},
        tbad{"empty gate list before the start is still positioned",
             [](tdbbytes& b) {
               b.set8(SPJ, kLastNetRec, off::spj_podkud, 0);
               b.set32(SPJ, kLastNetRec, off::spj_iprv, -1);
             },
             ERR_FORMAT},
        tbad{"empty gate list past the end is never read",
             [](tdbbytes& b) {
               b.set8(SPJ, kLastNetRec, off::spj_podkud, 0);
               b.set32(SPJ, kLastNetRec, off::spj_iprv, kMax);
             },
             ERR_OK},
        tbad{"counts larger than the index file holds",
             [](tdbbytes& b) {
               b.set8(SPJ, kLastNetRec, off::spj_podkud, 255);
               b.set8(SPJ, kLastNetRec, off::spj_podkam, 255);
               b.set8(SPJ, kLastNetRec, off::spj_pkam, 255);
             },
             ERR_FORMAT},
        tbad{"last count one too large", [](tdbbytes& b) { b.set8(SPJ, kLastNetRec, off::spj_pkam, 1); }, ERR_FORMAT}),
    case_name);
// clang-format on

// The sample loaded whole, for comparison with what partial loads enter.
const truua& full_sample() {
  static const truua u = [] {
    truua v;
    describe_sample(v);
    EXPECT_EQ(load(v, write_db(sample_db(), "bad-full")), ERR_OK);
    return v;
  }();
  return u;
}

// Every net entered after a failure is part of the net entered by a
// complete load under the same key.
bool nets_within(const tidsetmap& part, const tidsetmap& whole) {
  for (const auto& [k, gates] : part) {
    auto it = whole.find(k);
    if (it == whole.end() || !is_subset(gates, it->second)) return false;
  }
  return true;
}

// Each of the four files cut at every byte offset: the result is the code
// that such a database can give, and everything entered comes from whole
// records of the database.
TEST(TruncatedDatabase, GivesAnEndOfFileCodeAtEveryOffset) {
  const tdbbytes& whole = sample_bytes();
  const truua& full = full_sample();
  std::string prefix = scratch("cut");
  whole.write(prefix);
  truua u;
  describe_sample(u);
  for (tfile f : {PRV, BRN, SPJ, SPI}) {
    const std::string fname = prefix + kExt[f];
    const std::size_t size = whole.file[f].size();
    for (std::size_t len = 0; len < size; ++len) {
      {
        std::filesystem::remove(fname);  // a new file: rewriting one in place may wait for the disk
        std::ofstream cut(fname, std::ios::binary);
        cut.write(whole.file[f].data(), static_cast<std::streamsize>(len));
      }
      int nprv = 0, nbrn = 0;
      terr e = load(u, prefix, nprv, nbrn);
      SCOPED_TRACE(std::string(kExt[f]) + " cut at " + std::to_string(len) + ", code " + std::to_string(e));

      const auto header = static_cast<std::size_t>(kRecord[f]);
      if (len < header) {
        EXPECT_EQ(e, ERR_FORMAT);
      } else if (f == PRV && len < 2 * header) {
        EXPECT_EQ(e, ERR_NO_CIRCUIT);
      } else if (f == PRV) {
        // The element file simply ends earlier: the elements of whole records.
        EXPECT_EQ(e, ERR_OK);
        EXPECT_EQ(static_cast<std::size_t>(nprv), len / header - 1);
        EXPECT_EQ(u.E.size(), len / header - 2);
      } else if (f == BRN) {
        EXPECT_TRUE(e == ERR_FORMAT || e == ERR_INCONSISTENT);
      } else {
        // Every connection record and every index entry is read.
        EXPECT_EQ(e, ERR_FORMAT);
      }
      // The place of a format error is in the file cut.
      if (e == ERR_FORMAT) EXPECT_EQ(format_place().rfind(fname, 0), 0u) << format_place();

      EXPECT_LE(nprv, 6);
      EXPECT_LE(nbrn, 19);
      EXPECT_TRUE(is_subset(u.E, full.E));
      EXPECT_TRUE(is_subset(u.PI, full.PI) && is_subset(u.PO, full.PO));
      EXPECT_TRUE(is_subset(u.INP, full.INP) && is_subset(u.OUTP, full.OUTP) && is_subset(u.CI, full.CI));
      EXPECT_TRUE(is_subset(u.C, full.C));
      EXPECT_TRUE(is_subset(u.M, full.M));
      EXPECT_TRUE(is_submap(u.GN, full.GN) && is_submap(u.WIDTH, full.WIDTH) && is_submap(u.IPSI, full.IPSI));
      EXPECT_TRUE(is_submap(u.ELN, full.ELN) && is_submap(u.ELT, full.ELT));
      EXPECT_TRUE(nets_within(u.V, full.V));
      EXPECT_TRUE(nets_within(u.PSI, full.PSI));
      if (e != ERR_OK) {
        EXPECT_TRUE(u.P.empty());
      }
      if (testing::Test::HasFailure()) return;
    }
    whole.write(prefix);
  }
}

}  // namespace
