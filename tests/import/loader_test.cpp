// Model construction from a circuit database written by the database writer.
#include <gtest/gtest.h>

#include "loader_fixture.h"

using namespace loader_test;

namespace {

class LoadUUA : public ::testing::Test {
 protected:
  truua u;
  int nprv = -1, nbrn = -1;

  terr load_db(const tcircuitdb& db, const std::string& name) { return load(u, write_db(db, name), nprv, nbrn); }
};

TEST_F(LoadUUA, SampleGivesItsSetsAndRelations) {
  describe_sample(u);
  ASSERT_EQ(load_db(sample_db(), "sample"), ERR_OK);

  EXPECT_EQ(u.name, "cnt");
  EXPECT_EQ(u.fid, "17");
  EXPECT_EQ(u.fdate, "2024-05-01");
  EXPECT_EQ(nprv, 6);
  EXPECT_EQ(nbrn, 19);

  EXPECT_EQ(u.E, (telset{1, 2, 3, 4, 5}));
  EXPECT_EQ(u.ELN, (tgnames{{1, "reg"}, {2, "mux"}, {3, "inv"}, {4, "io"}, {5, "tr"}}));
  EXPECT_EQ(u.ELT, (tgnames{{1, "DFF"}, {2, "MUX"}, {3, "NOT"}, {4, "PAD"}, {5, "TRI"}}));
  EXPECT_EQ(u.R, (telset{1}));
  EXPECT_EQ(u.INV, (telset{3}));

  EXPECT_EQ(u.PI, (telset{1, 2, 3}));
  EXPECT_EQ(u.PO, (telset{3, 4}));
  EXPECT_EQ(u.INP, (telset{10, 20, 21, 22, 30, 40, 41, 50, 51}));
  EXPECT_EQ(u.OUTP, (telset{12, 23, 31, 40, 42, 51, 52}));
  EXPECT_EQ(u.CI, (telset{11}));  // the unit's own CLK is no exception
  EXPECT_EQ(u.P, (telset{10, 11, 12, 20, 21, 22, 23, 30, 31, 40, 41, 42, 50, 51, 52}));

  // clang-format off
  EXPECT_EQ(u.GN, (tgnames{{1, "CLK"}, {2, "EN"}, {3, "BUS"}, {4, "OUT"}, {10, "D"}, {11, "CLK"}, {12, "Q"},
                           {20, "A"}, {21, "B"}, {22, "S"}, {23, "Y"}, {30, "A"}, {31, "Y"}, {40, "IO"},
                           {41, "A"}, {42, "Y"}, {50, "EN"}, {51, "X"}, {52, "Y"}}));
  EXPECT_EQ(u.WIDTH, (tidintmap{{1, 1}, {2, 1}, {3, 4}, {4, 4}, {10, 4}, {11, 1}, {12, 4}, {20, 4}, {21, 4},
                                {22, 1}, {23, 4}, {30, 4}, {31, 4}, {40, 4}, {41, 2}, {42, 2}, {50, 1}, {51, 8},
                                {52, 1}}));
  EXPECT_EQ(u.PSI, (tidsetmap{{1, {10, 11, 12}}, {2, {20, 21, 22, 23}}, {3, {30, 31}}, {4, {40, 41, 42}},
                              {5, {50, 51, 52}}}));
  EXPECT_EQ(u.IPSI, (tidmap{{10, 1}, {11, 1}, {12, 1}, {20, 2}, {21, 2}, {22, 2}, {23, 2}, {30, 3}, {31, 3},
                            {40, 4}, {41, 4}, {42, 4}, {50, 5}, {51, 5}, {52, 5}}));
  // clang-format on

  EXPECT_EQ(u.M, (tpairset{{10, 12}, {20, 23}, {21, 23}, {30, 31}, {50, 51}, {51, 52}}));

  // Every gate read is paired with every gate of its own net.
  tpairset wires;
  for (const auto& net : sample_db().nets) {
    for (tid g : net) {
      for (tid x : net) wires.insert({g, x});
    }
  }
  wires.insert({51, 51});
  EXPECT_EQ(u.C, wires);
  // One net per entry, keyed by its first gate in reading order: the unit's
  // gates come first, then the elements' in file order.
  // clang-format off
  EXPECT_EQ(u.V, (tidsetmap{{1, {1, 11}}, {2, {2, 22}}, {3, {3, 40}}, {4, {4, 12, 20, 30}}, {10, {10, 23}},
                            {21, {21, 31}}, {41, {41, 42}}, {50, {50, 52}}, {51, {51}}}));
  // clang-format on
}

TEST_F(LoadUUA, RebuildsFromScratchOnEveryLoad) {
  describe_sample(u);
  std::string prefix = write_db(sample_db(), "again");
  ASSERT_EQ(load(u, prefix), ERR_OK);
  truua first = u;

  tcircuitdb small;
  small.name = "small";
  small.gates.in = {{7, "I"}};
  small.elements = {{9, "b", "BUF", {{{70, "A"}}, {}, {{71, "Y"}}}}};
  small.nets = {{7, 70}};
  ASSERT_EQ(load(u, write_db(small, "small")), ERR_OK);
  EXPECT_EQ(u.E, (telset{9}));
  EXPECT_EQ(u.GN.size(), 3u);

  // A second load of the same database gives the same model: nothing of the
  // earlier loads, the gates already seen in nets included, stays behind.
  ASSERT_EQ(load(u, prefix), ERR_OK);
  EXPECT_EQ(static_cast<const tuua&>(u), static_cast<const tuua&>(first));
  EXPECT_EQ(u.IPSI, first.IPSI);
}

TEST_F(LoadUUA, LeavesTheResultsOfTheAnalysisAlone) {
  describe_sample(u);
  u.name = "old";
  u.fid = "1";
  u.SCAN = {1};
  u.I = {{1, 2}};
  u.II = {{2, 1}};
  u.RO.insert({{1, 2}, {1, 2}});
  u.MI.insert({{1, 2}, {{3, "==^"}}});
  u.DELTA[{1, 2}] = 0;
  u.TDR[1] = {1};
  u.TRV[1] = {1};
  u.TIR[1] = {1};
  u.TOR[1] = {1};
  u.EG[1] = "e";
  u.PG[1] = "p";
  u.CG[{1, 2}] = "c";
  u.ATDR = {5};
  u.foname = "f";
  truua before = u;

  ASSERT_EQ(load_db(sample_db(), "alone"), ERR_OK);
  EXPECT_EQ(u.name, "cnt");
  EXPECT_EQ(u.fid, "17");
  EXPECT_EQ(u.SCAN, before.SCAN);
  EXPECT_EQ(u.I, before.I);
  EXPECT_EQ(u.II, before.II);
  EXPECT_EQ(u.RO, before.RO);
  EXPECT_EQ(u.MI, before.MI);
  EXPECT_EQ(u.DELTA, before.DELTA);
  EXPECT_EQ(u.TDR, before.TDR);
  EXPECT_EQ(u.TRV, before.TRV);
  EXPECT_EQ(u.TIR, before.TIR);
  EXPECT_EQ(u.TOR, before.TOR);
  EXPECT_EQ(u.EG, before.EG);
  EXPECT_EQ(u.PG, before.PG);
  EXPECT_EQ(u.CG, before.CG);
  EXPECT_EQ(u.ATDR, before.ATDR);
  EXPECT_EQ(u.foname, "f");
  EXPECT_EQ(u.vhc, before.vhc);
  EXPECT_EQ(u.exc, before.exc);
}

TEST_F(LoadUUA, HeaderGivesNumberAndDate) {
  struct tcase {
    longint id;
    std::string date;
    std::string fid, fdate;
  } cases[] = {
      {-7, "today", "-7", "today"},
      {0, "", "0", ""},
      {2147483647, "12345678901234567890", "2147483647", "12345678901234567890"},  // no room for a zero byte
      {-2147483647 - 1, "a date longer than twenty", "-2147483648", "a date longer than t"},
  };
  for (const tcase& c : cases) {
    tcircuitdb db = sample_db();
    db.id = c.id;
    db.date = c.date;
    describe_sample(u);
    ASSERT_EQ(load_db(db, "header"), ERR_OK) << c.date;
    EXPECT_EQ(u.fid, c.fid);
    EXPECT_EQ(u.fdate, c.fdate);
  }
}

// An element LOGIC with gates A, B (inputs), IO (bidirectional), Y, Z
// (outputs), under descriptions of its type with these transfers.
TEST_F(LoadUUA, TransfersFromTheDescription) {
  struct tcase {
    const char* what;
    tmsv transfers;
    terr code;
    tpairset M;
  } cases[] = {
      {"one pair per start port, the first",
       {{"A", "Y", {}}, {"A", "Z", {}}, {"B", "Z", {}}},
       ERR_OK,
       {{1, 4}, {2, 5}}},
      {"bidirectional gate as end and as start", {{"A", "IO", {}}, {"IO", "IO", {}}}, ERR_OK, {{1, 3}, {3, 3}}},
      {"start at an output or an unknown gate is ignored", {{"Y", "Z", {}}, {"Q", "Y", {}}}, ERR_OK, {}},
      {"end at a gate the element lacks", {{"A", "Y", {}}, {"B", "W", {}}}, ERR_INCONSISTENT, {{1, 4}}},
      {"end at an input is not looked for", {{"A", "B", {}}}, ERR_INCONSISTENT, {}},
      {"names compare case-sensitively", {{"a", "Y", {}}, {"B", "y", {}}}, ERR_INCONSISTENT, {}},
  };
  tcircuitdb db;
  db.name = "t";
  db.elements = {{1, "l", "LOGIC", {{{1, "A"}, {2, "B"}}, {{3, "IO"}}, {{4, "Y"}, {5, "Z"}}}}};
  std::string prefix = write_db(db, "transfers");
  for (const tcase& c : cases) {
    u.vhc = {{"LOGIC", tels{false, false, c.transfers}}};
    EXPECT_EQ(load(u, prefix), c.code) << c.what;
    EXPECT_EQ(u.M, c.M) << c.what;
  }
}

TEST_F(LoadUUA, ElementWithoutDescriptionHasNoKindAndNoTransfers) {
  tcircuitdb db;
  db.elements = {{3, "x", "UNKNOWN", {{{1, "A"}}, {}, {{2, "Y"}}}}};
  u.vhc = {{"KNOWN", tels{true, true, {{"A", "Y", {}}}}}};
  ASSERT_EQ(load_db(db, "undescribed"), ERR_OK);
  EXPECT_TRUE(u.R.empty());
  EXPECT_TRUE(u.INV.empty());
  EXPECT_TRUE(u.M.empty());
  EXPECT_EQ(u.INP, (telset{1}));
  EXPECT_EQ(u.OUTP, (telset{2}));
  EXPECT_EQ(u.PSI, (tidsetmap{{3, {1, 2}}}));
  EXPECT_EQ(u.IPSI, (tidmap{{1, 3}, {2, 3}}));
  EXPECT_EQ(u.C, (tpairset{{1, 1}, {2, 2}}));  // each on a net of its own
  EXPECT_EQ(u.V, (tidsetmap{{1, {1}}, {2, {2}}}));
}

TEST_F(LoadUUA, ExceptionGatesGoToCiWhateverTheirDirection) {
  tcircuitdb db;
  db.gates = {{{1, "CK"}}, {{2, "CK"}}, {{3, "CK"}}};
  db.elements = {{1, "a", "E3", {{{10, "CK"}, {11, "D"}}, {{12, "CK"}, {13, "IO"}}, {{14, "CK"}, {15, "Q"}}}}};
  u.exc = {"CK"};
  u.vhc = {{"E3", tels{false, false, {{"CK", "CK", {}}, {"D", "Q", {}}}}}};
  ASSERT_EQ(load_db(db, "exceptions"), ERR_OK);
  EXPECT_EQ(u.CI, (telset{10, 12, 14}));
  EXPECT_EQ(u.INP, (telset{11, 13}));
  EXPECT_EQ(u.OUTP, (telset{13, 15}));
  EXPECT_EQ(u.P, (telset{10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(u.PSI[1], (telset{10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(u.IPSI.size(), 6u);
  EXPECT_EQ(u.PI, (telset{1, 2}));
  EXPECT_EQ(u.PO, (telset{2, 3}));
  // Transfers are found by name whether or not the gates are exceptions;
  // the bidirectional CK both starts and ends one.
  EXPECT_EQ(u.M, (tpairset{{10, 12}, {11, 15}, {12, 12}}));
}

// Database edits at the byte level that the writer would not produce.
TEST_F(LoadUUA, MapsKeepTheFirstValueOfANumberMetTwice) {
  tdbbytes b = tdbbytes::read(write_db(sample_db(), "twice"));
  b.set32(PRV, 3, off::cislo, 1);    // element 2 (mux) numbered 1 like reg
  b.set32(BRN, 14, off::cislo, 10);  // io.A numbered 10 like reg.D
  std::string prefix = scratch("twice-edited");
  b.write(prefix);
  describe_sample(u);
  ASSERT_EQ(load(u, prefix), ERR_OK);
  EXPECT_EQ(u.E, (telset{1, 3, 4, 5}));
  EXPECT_EQ(u.ELN[1], "reg");
  EXPECT_EQ(u.ELT[1], "DFF");
  EXPECT_EQ(u.PSI[1], (telset{10, 11, 12}));
  EXPECT_EQ(u.GN[10], "D");
  EXPECT_EQ(u.WIDTH[10], 4);
  EXPECT_EQ(u.IPSI[10], 1);
  EXPECT_EQ(u.PSI[4], (telset{10, 40, 42}));
  EXPECT_TRUE(u.R.contains(1));
  // The mux's transfers come from its own gates.
  EXPECT_TRUE(u.M.contains(tpair{20, 23}));
}

TEST_F(LoadUUA, ConnectionsAsTheGatesPointAtThem) {
  tdbbytes b = tdbbytes::read(write_db(sample_db(), "pointing"));
  b.set32(BRN, 2, off::brn_ispoje, 0);  // EN points at the connection header, which lists nothing
  b.set32(BRN, 9, off::brn_ispoje, 1);  // mux.B points at the CLK net, which does not list it
  std::string prefix = scratch("pointing-edited");
  b.write(prefix);
  describe_sample(u);
  ASSERT_EQ(load(u, prefix), ERR_OK);
  EXPECT_EQ(u.V[2], (telset{2}));
  EXPECT_FALSE(u.C.contains(tpair{2, 2}));
  EXPECT_FALSE(u.C.contains(tpair{2, 22}));
  EXPECT_TRUE(u.C.contains(tpair{22, 2}));
  EXPECT_TRUE(u.C.contains(tpair{21, 1}));
  EXPECT_TRUE(u.C.contains(tpair{21, 11}));
  EXPECT_FALSE(u.C.contains(tpair{21, 21}));
  // mux.B is listed by the net of inv.Y, which was not read before it.
  EXPECT_EQ(u.V[21], (telset{1, 11, 21}));
  EXPECT_EQ(u.V[31], (telset{21, 31}));
}

TEST_F(LoadUUA, PartialRecordAtTheEndOfTheElementFileEndsIt) {
  tdbbytes b = tdbbytes::read(write_db(sample_db(), "partial"));
  b.file[PRV].resize(b.file[PRV].size() + 70, '\x01');
  std::string prefix = scratch("partial-edited");
  b.write(prefix);
  describe_sample(u);
  ASSERT_EQ(load(u, prefix, nprv, nbrn), ERR_OK);
  EXPECT_EQ(u.E, (telset{1, 2, 3, 4, 5}));
  EXPECT_EQ(nprv, 6);
}

// A gate file that ends inside the gates of the last element: the gates
// read so far stay entered, the model is not completed.
TEST_F(LoadUUA, GateFileEndingInsideAnElement) {
  struct tcase {
    const char* type;
    terr code;
  } cases[] = {
      {"PLAIN", ERR_FORMAT},            // no description: the gate loop meets the end
      {"DESCRIBED", ERR_INCONSISTENT},  // the transfer search meets it first
  };
  for (const tcase& c : cases) {
    tcircuitdb db;
    db.gates.in = {{1, "I"}};
    db.elements = {{1, "a", "BUF", {{{10, "A"}}, {}, {{11, "Y"}}}},
                   {2, "b", c.type, {{{20, "A"}, {21, "B"}}, {}, {{22, "Y"}}}}};
    db.nets = {{1, 10}, {11, 20}};
    tdbbytes b = tdbbytes::read(write_db(db, "cut"));
    b.file[BRN].resize(5 * tbrana::kSize);  // header, I, A, Y and the last element's A
    std::string prefix = scratch("cut-edited");
    b.write(prefix);
    u.vhc = {{"DESCRIBED", tels{false, false, {{"B", "Y", {}}}}}};
    EXPECT_EQ(load(u, prefix, nprv, nbrn), c.code) << c.type;
    EXPECT_EQ(u.E, (telset{1, 2})) << c.type;
    EXPECT_TRUE(u.P.empty()) << c.type;
    if (c.code == ERR_FORMAT) {
      EXPECT_EQ(u.GN, (tgnames{{1, "I"}, {10, "A"}, {11, "Y"}, {20, "A"}}));
      EXPECT_EQ(nbrn, 4);
      EXPECT_EQ(u.PSI[2], (telset{20}));
    }
  }
}

TEST_F(LoadUUA, AlternativeEntryReadsNothing) {
  describe_sample(u);
  ASSERT_EQ(load_db(sample_db(), "alt"), ERR_OK);
  truua before = u;
  nprv = 5;
  nbrn = 6;
  EXPECT_EQ(u.LoadUUAv("anything.v", nprv, nbrn), ERR_OK);
  EXPECT_EQ(static_cast<const tuua&>(u), static_cast<const tuua&>(before));
  EXPECT_EQ(nprv, 5);
  EXPECT_EQ(nbrn, 6);
}

TEST(TruuaClear, EmptiesAllButTheDatabaseIdentity) {
  truua u;
  describe_sample(u);
  ASSERT_EQ(load(u, write_db(sample_db(), "clear")), ERR_OK);
  for (telset* s : {&u.ATDR, &u.ATRV, &u.ATIR, &u.ATOR, &u.CTR, &u.OBS, &u.NOBS, &u.NCTR, &u.CTDR, &u.OTRV}) {
    s->insert(1);
  }
  u.fname = "a";
  u.foname = "b";
  u.clear();
  EXPECT_EQ(static_cast<const tuua&>(u), tuua{});
  for (telset* s : {&u.ATDR, &u.ATRV, &u.ATIR, &u.ATOR, &u.CTR, &u.OBS, &u.NOBS, &u.NCTR, &u.CTDR, &u.OTRV}) {
    EXPECT_TRUE(s->empty());
  }
  EXPECT_TRUE(u.IPSI.empty());
  EXPECT_TRUE(u.vhc.empty());
  EXPECT_TRUE(u.exc.empty());
  EXPECT_EQ(u.fname, "");
  EXPECT_EQ(u.foname, "");
  EXPECT_EQ(u.fid, "17");
  EXPECT_EQ(u.fdate, "2024-05-01");
}

}  // namespace
