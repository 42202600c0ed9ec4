// Transfer condition relation (MI): element descriptions instantiated with
// the element's port identifiers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/pipeline.h"
#include "analysis_oracle.h"
#include "import/dbwriter.h"
#include "random_unit.h"
#include "same_analysis.h"
#include "truua_probe.h"
#include "unit_builder.h"

namespace {

using namespace unitfx;

using tentry = std::pair<tpair, tmiel>;

std::vector<tentry> entries(const tmi& mi) { return {mi.begin(), mi.end()}; }

// Multiplexer 5 (A 10, B 11, S 12, Y 13 and a second A, 15) whose type has
// two transfers from A to Y; port 8 named B belongs to element 6.
class Conditions : public testing::Test {
 protected:
  void SetUp() override {
    describe(u, "MUX", 'C',
             {{"A", "Y", {{"S", "0"}}}, {"B", "Y", {{"S", "1"}}}, {"A", "Y", {{"S", "=B"}, {"EN", "==^"}}}});
    describe(u, "ODD", 'C', {{"P", "Y", {{"X", "=1"}}}});
    element(u, 5, "MUX", {{10, "A"}, {11, "B"}, {12, "S"}, {15, "A"}}, {{13, "Y"}});
    element(u, 6, "ODD", {{8, "B"}}, {{40, "Y"}});
  }

  truua u;
};

TEST_F(Conditions, EveryTransferOfEveryElementInDescriptionOrder) {
  u.MI.insert({tpair{1, 2}, tmiel{}});  // replaced
  u.makeMI();
  const std::vector<tentry> expected{
      {{-1, 40}, {{-1, "=1"}}},                  // names that no port of 6 bears
      {{10, 13}, {{12, "0"}}},                   // the first A->Y
      {{10, 13}, {{-1, "==^"}, {12, "=[11]"}}},  // the second, after it
      {{11, 13}, {{12, "1"}}},
  };
  EXPECT_EQ(entries(u.MI), expected);
}

TEST_F(Conditions, ElementWithoutTypeOrDescriptionIsSkipped) {
  element(u, 1, "NOPE", {{1, "A"}}, {{2, "Y"}});  // no description
  element(u, 3, "MUX", {{3, "A"}}, {{4, "Y"}});
  u.ELT.erase(3);  // no type
  element(u, 7, "MUX", {{20, "A"}, {21, "B"}}, {{22, "Y"}});
  u.makeMI();
  std::vector<tpair> keys;
  for (const auto& [key, conditions] : u.MI) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<tpair>{{-1, 40}, {10, 13}, {10, 13}, {11, 13}, {20, 22}, {20, 22}, {21, 22}}));
}

TEST_F(Conditions, ElementWithoutPortsGivesUnknownIdentifiers) {
  u.E.insert(9);
  u.ELT[9] = "ODD";
  u.makeMI();
  EXPECT_EQ(u.MI.count(tpair{-1, -1}), 1u);
}

TEST_F(Conditions, PortNamesAreLookedUpAmongTheElementsPorts) {
  u.GN[16] = "S";       // named, but no port of any element
  u.PSI[5].insert(17);  // a port of 5 without a name
  struct tcase {
    tid el;
    const char* name;
    tid expected;
  };
  for (const tcase& c : {tcase{5, "A", 10}, tcase{5, "B", 11}, tcase{5, "Y", 13}, tcase{6, "B", 8}, tcase{5, "Q", -1},
                         tcase{5, "", -1}, tcase{5, "a", -1}, tcase{99, "A", -1}, tcase{6, "S", -1}}) {
    EXPECT_EQ(truua_probe::gn2id(u, c.el, c.name), c.expected) << c.el << " " << c.name;
  }
}

TEST_F(Conditions, TransfersNamingMissingPortsAreTheEntriesHoldingMinusOne) {
  u.makeMI();
  const std::vector<tunmatched_transfer> found = unmatched_transfers(u);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].element, 5);
  EXPECT_EQ(found[0].transfer, &u.vhc.at("MUX").msv[2]);
  EXPECT_EQ(found[0].names, (std::vector<std::string>{"EN"}));
  EXPECT_EQ(found[1].element, 6);
  EXPECT_EQ(found[1].names, (std::vector<std::string>{"P", "X"}));
  std::vector<tpair> holding;
  for (const auto& entry : u.MI) {
    if (holds_unmatched(entry)) holding.push_back(entry.first);
  }
  EXPECT_EQ(holding, (std::vector<tpair>{{-1, 40}, {10, 13}}));
}

TEST_F(Conditions, ConditionTextsEndingInAPortNameReferToItsIdentifier) {
  struct tcase {
    const char* text;
    const char* expected;
  };
  for (const tcase& c :
       {tcase{"==^", "==^"}, tcase{"==v", "==v"}, tcase{"=B", "=[11]"}, tcase{"==B", "==[11]"}, tcase{"=A", "=[10]"},
        tcase{"=Y", "=[13]"}, tcase{"<=B", "<=[11]"}, tcase{"<B", "<[11]"}, tcase{"A>B", "A>[11]"},
        tcase{"=A=B", "=A=[11]"}, tcase{"<A>B", "<A>B"}, tcase{"=Z", "=Z"}, tcase{"=B ", "=B "}, tcase{"=", "="},
        tcase{"B", "B"}, tcase{"", ""}, tcase{"==^B", "==^B"}, tcase{"0", "0"}}) {
    EXPECT_EQ(truua_probe::subst_mset(u, 5, c.text), c.expected) << c.text;
  }
  EXPECT_EQ(truua_probe::subst_mset(u, 6, "=B"), "=[8]");
  EXPECT_EQ(truua_probe::subst_mset(u, 6, "=A"), "=A");
}

// makeMI and its lookups against the oracle on random units.
TEST(RandomConditions, MatchThePlainAlgorithm) {
  long substituted = 0, unknown = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const truua base = unitgen::tgenerator(seed).unit({seed % 2 ? 8 : 25, 0, 2});
    truua u = base, want = base;
    u.makeMI();
    oracle::makeMI(want);
    ASSERT_TRUE(same_analysis(u, want)) << "seed " << seed;
    for (tid el : base.E) {
      for (const char* name : {"A", "B", "D", "S", "R", "Y", "Q", "Z", "CLK", "EN", "X"}) {
        ASSERT_EQ(truua_probe::gn2id(base, el, name), oracle::gn2id(base, el, name));
      }
      for (const char* text : {"=B", "<=A", ">Q", "=CLK", "==^", "=NONE", "S=1"}) {
        ASSERT_EQ(truua_probe::subst_mset(base, el, text), oracle::subst_mset(base, el, text));
      }
    }
    for (const auto& [key, conditions] : u.MI) {
      unknown += key.f == -1 || key.s == -1;
      for (const tidstrpair& c : conditions) substituted += c.s.find('[') != std::string::npos;
    }
  }
  EXPECT_GT(substituted, 0);
  EXPECT_GT(unknown, 0);
}

// A whole `ufm analyse` run on a small circuit database whose descriptions
// name ports the elements lack: registers 1 r0 (D 10, CLK 11, Q 12) and
// 2 r1 (D 20, CLK 21, Q 22), buffer 3 (A 30, Y 31, EN 32), unit ports in 1,
// clk 2 and out 3, wired in a ring r0 -> buf -> r1 -> r0, r1 also to out,
// in only to the buffer's enable: both registers become scan registers.
class AnalyseRun : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("ufm_analyse_" + std::to_string(::getpid()) + "_" +
                                                    testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    tcircuitdb db;
    db.id = 5;
    db.date = "2025-01-02";
    db.name = "pipe";
    db.gates = {{{1, "in"}, {2, "clk"}}, {}, {{3, "out"}}};
    db.elements = {{1, "r0", "DFF", {{{10, "D"}, {11, "CLK"}}, {}, {{12, "Q"}}}},
                   {2, "r1", "DFF", {{{20, "D"}, {21, "CLK"}}, {}, {{22, "Q"}}}},
                   {3, "buf", "BUF", {{{30, "A"}, {32, "EN"}}, {}, {{31, "Y"}}}}};
    db.nets = {{1, 32}, {2, 11, 21}, {22, 10, 3}, {12, 30}, {31, 20}};
    opt.prefix = (dir / "pipe").string();
    ASSERT_EQ(WriteCircuitDB(db, opt.prefix), ERR_OK);
    std::ofstream(opt.prefix + ".vhc") << R"(element("DFF", 'T', [[["D","Q"],["CLK",==^],["RST",=0]]])
element("BUF", 'C', [[["A","Y"],["EN",=1]], [["B","Y"],["EN",=1]], [["A","Y"],["OE",=EN]]])
)";
    std::ofstream(opt.prefix + ".exc") << "\"CLK\"\n";
    opt.output = (dir / "pipe.ufm").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  tanalyse_options opt;
};

// Every stage to stop after: the model written loads back and equals the
// analysed model without the MI entries that hold -1, which the analysed
// model keeps; the fields of later stages stay empty.
TEST_F(AnalyseRun, WrittenModelLoadsBackAtEveryStage) {
  for (const std::string& stage : analyse_stages()) {
    opt.stop_after = stage;
    truua uua;
    std::ostringstream out, err;
    ASSERT_EQ(run_analyse(uua, opt, out, err), ERR_OK) << stage << "\n" << err.str();
    EXPECT_EQ(
        err.str(),
        "warning: 2 elements of type DFF, the first 1 (r0): transfer D -> Q names no port \"RST\"; the "
        "transfer is left out of MI in " +
            opt.output +
            "\n"
            "warning: element 3 (buf) of type BUF: transfer B -> Y names no port \"B\"; the transfer is left out "
            "of MI in " +
            opt.output +
            "\n"
            "warning: element 3 (buf) of type BUF: transfer A -> Y names no port \"OE\"; the transfer is left out "
            "of MI in " +
            opt.output + "\n")
        << stage;
    EXPECT_NE(out.str().find("transfer conditions left out: 4\n"), std::string::npos) << out.str();

    tuua loaded;
    std::ostringstream sections;
    ASSERT_EQ(loaded.LoadFormalUUA(opt.output, sections), ERR_OK) << stage;
    tuua expected = uua;
    expected.MI.clear();
    long kept = 0;
    for (const auto& entry : uua.MI) {
      if (holds_unmatched(entry)) {
        ++kept;
      } else {
        expected.MI.insert(entry);
      }
    }
    EXPECT_EQ(kept, 4) << stage;
    EXPECT_EQ(expected.MI.size(), 1u) << stage;  // buf A -> Y with EN = 1
    EXPECT_TRUE(loaded == expected) << stage;

    EXPECT_EQ(uua.I.empty(), stage == "import") << stage;
    EXPECT_EQ(uua.ATDR.empty(), stage == "import" || stage == "paths") << stage;
    EXPECT_EQ(uua.TIR.empty(), stage != "test-registers" && stage != "scan") << stage;
    EXPECT_EQ(uua.SCAN.empty(), stage != "scan") << stage;
  }
}

TEST_F(AnalyseRun, ModelWithoutUnmatchedNamesIsWrittenWhole) {
  std::ofstream(opt.prefix + ".vhc") << R"(element("DFF", 'T', [[["D","Q"],["CLK",==^]]])
element("BUF", 'C', [[["A","Y"],["EN",=1]]])
)";
  truua uua;
  std::ostringstream out, err;
  ASSERT_EQ(run_analyse(uua, opt, out, err), ERR_OK) << err.str();
  EXPECT_EQ(err.str(), "");
  tuua loaded;
  std::ostringstream sections;
  ASSERT_EQ(loaded.LoadFormalUUA(opt.output, sections), ERR_OK);
  EXPECT_EQ(uua.MI.size(), 3u);
  EXPECT_TRUE(loaded == static_cast<const tuua&>(uua));
  EXPECT_EQ(uua.SCAN, (telset{1, 2}));
  EXPECT_NE(out.str().find("\n  scan registers: 1 (r0) 2 (r1)\n"), std::string::npos) << out.str();
}

}  // namespace
