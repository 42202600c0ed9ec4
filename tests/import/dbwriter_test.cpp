// The database writer: header records, stored names, the gate lists of the
// connections, and the descriptions it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>

#include "common/output_limits.h"
#include "loader_fixture.h"
#include "model/model_testing.h"

using namespace loader_test;

namespace {

// The records of one written database, read back with the record readers.
struct tread {
  // Index 0 of the first three lists and of the gate lists is the header, so a vector index here
  // equals the record number by which other records point into that file.
  std::vector<tprvek> prv;
  std::vector<tbrana> brn;
  std::vector<tspoj> spj;
  std::vector<tspi> spi;

  // The reading sits in a static void helper because a gtest ASSERT returns from the function it
  // stands in. A file that fails leaves its vector short and the next file is still read, so tests
  // check sizes before they index.
  explicit tread(const std::string& prefix) {
    tdbfiles n = dbfile_names(prefix);
    all(n.prv, prv, read_prvek, tprvek::kSize);
    all(n.brn, brn, read_brana, tbrana::kSize);
    all(n.spj, spj, read_spoj, tspoj::kSize);
    all(n.spi, spi, read_spi, kSpiSize);
  }
  // The gate numbers listed by connection record `rec`.
  std::vector<tid> listed(std::size_t rec) const {
    const tspoj& s = spj.at(rec);
    // The start is a record number in the list file and serves directly as an offset, since the
    // header takes place 0. The three counts describe adjacent groups, so their sum is the length
    // of the whole list.
    auto first = spi.begin() + s.iprv;
    return {first, first + s.podkud + s.podkam + s.pkam};
  }

 private:
  template <class R, class F>
  static void all(const std::string& fname, std::vector<R>& out, F read, std::int64_t size) {
    trecfile f;
    ASSERT_TRUE(f.open(fname)) << fname;
    // A remainder means a partly written last record. Reading stops here, before the size is
    // divided into a record count.
    ASSERT_EQ(f.size() % size, 0) << fname;
    for (std::int64_t i = 0; i < f.size() / size; ++i) {
      R r{};
      read(f, r);
      out.push_back(r);
    }
  }
};

// The 20 gate records are the header and 19 gates. The list file also has 20 entries, because a
// gate is listed once, whether on a net of the description or on one of its own.
TEST(WriteCircuitDB, HeadersCarryNumberAndDate) {
  tread r(write_db(sample_db(), "w-headers"));
  ASSERT_EQ(r.prv.size(), 7u);
  ASSERT_EQ(r.brn.size(), 20u);
  ASSERT_EQ(r.spj.size(), 10u);
  EXPECT_EQ(r.spi.size(), 20u);
  EXPECT_EQ(r.prv[0].cislo, 17);
  EXPECT_EQ(r.brn[0].cislo, 17);
  EXPECT_EQ(r.spj[0].cislo, 17);
  EXPECT_EQ(r.spi[0], 17);
  tpasstr date{};
  // A stored string is a length byte followed by its characters: 1 + 10 = 11 bytes. The literal is
  // split after the length because the digits of the year would otherwise be taken into the hex
  // escape.
  std::memcpy(date.data(),
              "\x0a"
              "2024-05-01",
              11);  // ended by zero bytes
  EXPECT_EQ(r.prv[0].jmeno, date);
  EXPECT_EQ(r.brn[0].jmeno, date);
  EXPECT_EQ(r.spj[0].jmeno, date);
  // An empty list in the header gives record 0 a use: a gate pointing at it is on no list. The
  // fan-out test below depends on this.
  EXPECT_EQ(r.spj[0].podkud + r.spj[0].podkam + r.spj[0].pkam, 0);

  EXPECT_EQ(passtr2stl(r.prv[1].typ), "Circuit");
  EXPECT_EQ(passtr2stl(r.prv[1].jmeno), "cnt");
  // The unit's gates start behind the header at 1 and number 2 + 1 + 1 = 4, so the first element's
  // gates start at 1 + 4 = 5, as checked below.
  EXPECT_EQ(r.prv[1].iprv, 1);
  EXPECT_EQ((std::array{r.prv[1].pvst, r.prv[1].pvsvy, r.prv[1].pvyst}), (std::array<byte, 3>{2, 1, 1}));
  // The elements' gates follow one another in the gate file.
  EXPECT_EQ(r.prv[2].iprv, 5);
  EXPECT_EQ(r.prv[6].iprv, 17);
  EXPECT_EQ(r.brn[15].cislo, 40);  // PAD: input A, then the bidirectional IO
}

// The 25-character name and the 21-character type are cut to 20 and the write still succeeds,
// while the name of exactly 20 passes whole. Length is no reason for refusal.
TEST(WriteCircuitDB, NamesAreStoredWithTwentyCharactersAtMost) {
  tcircuitdb db;
  db.name = std::string(25, 'n');
  db.elements = {{1, std::string(20, 'e'), std::string(21, 't'), {{{5, "short"}}, {}, {}}}};
  tread r(write_db(db, "w-names"));
  EXPECT_EQ(passtr2stl(r.prv[1].jmeno), std::string(20, 'n'));
  EXPECT_EQ(passtr2stl(r.prv[2].jmeno), std::string(20, 'e'));
  EXPECT_EQ(passtr2stl(r.prv[2].typ), std::string(20, 't'));
  // Comparing the whole field, not just the text, also checks that the bytes behind the five
  // characters are zero.
  tpasstr gate{};
  std::memcpy(gate.data(), "\x05short", 6);
  EXPECT_EQ(r.brn[1].jmeno, gate);
}

TEST(WriteCircuitDB, GatesPointAtTheListsOfTheirNets) {
  tread r(write_db(sample_db(), "w-nets"));
  const auto nets = sample_db().nets;
  // Net k of the description becomes connection record k + 1, behind the header. Comparing vectors
  // checks the order of the gates as well.
  for (std::size_t k = 0; k < nets.size(); ++k) EXPECT_EQ(r.listed(k + 1), nets[k]) << "net " << k;
  EXPECT_EQ(r.listed(9), (std::vector<tid>{51}));  // a gate on no net gets one of its own
  for (std::size_t g = 1; g < r.brn.size(); ++g) {
    // The opposite direction: following a gate's connection number must lead to a list that
    // contains the gate itself. The loop starts at 1 to pass over the header.
    std::vector<tid> list = r.listed(static_cast<std::size_t>(r.brn[g].ispoje));
    EXPECT_NE(std::find(list.begin(), list.end(), r.brn[g].cislo), list.end()) << "gate " << r.brn[g].cislo;
  }
  EXPECT_EQ(r.brn[19].sspoje, 1);
  EXPECT_EQ(r.brn[18].sspoje, 8);
}

// A net of n gates: an output driving n - 1 inputs of n - 1 buffers.
tcircuitdb fanout(std::size_t n) {
  tcircuitdb db;
  db.gates.in = {{1, "I"}};
  std::vector<tid> net{1};
  // Buffer inputs are numbered from 1001 to keep clear of the unit's gate 1. For n = 3 the net is
  // {1, 1001, 1002}, with buffers 1 and 2.
  for (tid k = 1; k < static_cast<tid>(n); ++k) {
    db.elements.push_back({k, "b", "BUF", {{{1000 + k, "A"}}, {}, {}}});
    net.push_back(1000 + k);
  }
  db.nets = {net};
  return db;
}

TEST(WriteCircuitDB, LargestNetFillsTheThreeCounts) {
  struct tcase {
    std::size_t gates;
    std::array<int, 3> counts;
  } cases[] = {{255, {255, 0, 0}}, {256, {255, 1, 0}}, {700, {255, 255, 190}}, {765, {255, 255, 255}}};
  for (const tcase& c : cases) {
    std::string prefix = write_db(fanout(c.gates), "w-fanout");
    tread r(prefix);
    EXPECT_EQ((std::array<int, 3>{r.spj[1].podkud, r.spj[1].podkam, r.spj[1].pkam}), c.counts) << c.gates;
    EXPECT_EQ(r.listed(1), fanout(c.gates).nets[0]);
  }
  // The loader reads the three groups as one list.  Only the unit's gate
  // reads it here; the buffers' gates point at the connection header, which
  // lists nothing, so the load stays small.
  tdbbytes b = tdbbytes::read(write_db(fanout(kMaxNetGates), "w-fanout"));
  // Gate record 1 is the unit's gate and keeps its list. The n - 1 buffer gates follow it as
  // records 2 to n, hence the inclusive upper bound.
  for (std::int64_t rec = 2; rec <= static_cast<std::int64_t>(kMaxNetGates); ++rec) {
    b.set32(BRN, rec, off::brn_ispoje, 0);
  }
  std::string prefix = scratch("w-fanout-once");
  b.write(prefix);
  truua u;
  ASSERT_EQ(load(u, prefix), ERR_OK);
  // This has to come before the subscript below, which could itself create the entry and so hide
  // that the loader made none.
  ASSERT_TRUE(u.V.contains(1));
  EXPECT_EQ(u.V[1].size(), kMaxNetGates);
  EXPECT_EQ(u.V.size(), 1u);
  EXPECT_EQ(u.C.size(), kMaxNetGates);
}

TEST(WriteCircuitDB, RefusesWhatTheRecordsCannotHold) {
  struct tcase {
    const char* what;
    std::function<void(tcircuitdb&)> edit;
    const char* says;
  } cases[] = {
      {"a net too large", [](tcircuitdb& db) { db = fanout(766); }, "766 gates"},
      {"a gate number twice", [](tcircuitdb& db) { db.elements[1].gates.out[0].cislo = 12; }, "gate number 12"},
      {"an element number twice", [](tcircuitdb& db) { db.elements[4].cislo = 2; }, "element number 2"},
      {"256 inputs",
       [](tcircuitdb& db) {
         // The added inputs share the number 0, so this description also repeats a gate number.
         // The expected text requires the limit on the count to be what is reported.
         db.elements[0].gates.in.resize(256, {0, "D"});
       },
       "255"},
      {"a width of 256", [](tcircuitdb& db) { db.gates.in[0].width = 256; }, "width 256"},
      {"a negative width", [](tcircuitdb& db) { db.elements[2].gates.out[0].width = -1; }, "width -1"},
      {"a net listing no gate", [](tcircuitdb& db) { db.nets[3].push_back(99); }, "gate 99"},
      {"a gate on two nets", [](tcircuitdb& db) { db.nets[0].push_back(22); }, "gate 22"},
      {"a gate twice on a net", [](tcircuitdb& db) { db.nets[0].push_back(11); }, "gate 11"},
  };
  for (const tcase& c : cases) {
    // A fresh sample for each case keeps one edit from causing the refusal of the next.
    tcircuitdb db = sample_db();
    c.edit(db);
    std::string prefix = scratch("w-refused");
    std::string why;
    EXPECT_EQ(WriteCircuitDB(db, prefix, &why), ERR_FORMAT) << c.what;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    // The checker used alone must give the very text the writer reports, and the missing file
    // below shows that the refusal comes before anything is created.
    EXPECT_EQ(check_circuitdb(db), why);
    EXPECT_FALSE(std::filesystem::exists(prefix + ".prv")) << c.what;
  }
  // The unedited sample has no complaint, so the refusals above come from the edits.
  EXPECT_EQ(check_circuitdb(sample_db()), "");
}

TEST(WriteCircuitDB, ReportsFilesThatCannotBeCreated) {
  std::string why;
  EXPECT_EQ(WriteCircuitDB(sample_db(), scratch("no-such-dir/db"), &why), ERR_CREATE);
  EXPECT_NE(why.find("no-such-dir/db"), std::string::npos) << why;
}

// A database is replaced as a whole or not at all: when one file cannot be
// written, all four old files stay as they were and nothing else is left.
TEST(WriteCircuitDB, FailedWriteKeepsTheOldDatabase) {
  // A directory of its own makes the listing exact: any temporary file left behind by the writer
  // would show up in it.
  const std::string dir = scratch("w-atomic");
  std::filesystem::create_directories(dir);
  const std::string prefix = dir + "/db";
  ASSERT_EQ(WriteCircuitDB(sample_db(), prefix), ERR_OK);
  tdbfiles n = dbfile_names(prefix);
  std::vector<std::string> names = {n.prv, n.brn, n.spj, n.spi}, old;
  std::uintmax_t largest = 0;
  for (const auto& f : names) {
    old.push_back(ufm_test::read_file(f));
    largest = std::max(largest, std::filesystem::file_size(f));
  }
  const std::vector<std::string> listing = ufm_test::files_in(dir);

  tcircuitdb other = sample_db();
  // Only the number in the headers changes, so the new files are as long as the old ones and the
  // size limit taken from the old files fits them.
  other.id = 77;
  std::string why;
  // One byte less than the largest file lets smaller files be written in full while the largest
  // fails. Files already finished must then not replace their old versions.
  EXPECT_EQ(ufm_test::with_file_size_limit(largest - 1, [&] { return WriteCircuitDB(other, prefix, &why); }),
            ERR_WRITE);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ufm_test::read_file(names[i]), old[i]) << names[i];
  EXPECT_EQ(ufm_test::files_in(dir), listing);

  // The same write without the limit succeeds and changes the first file, which proves that the
  // comparison with the old contents could have noticed a replacement.
  ASSERT_EQ(WriteCircuitDB(other, prefix), ERR_OK);
  EXPECT_NE(ufm_test::read_file(n.prv), old[0]);
  EXPECT_EQ(ufm_test::files_in(dir), listing);
}

}  // namespace
