// The analyse driver: the transfers left out of the model file, whole runs
// stopped after every stage, and the summary.
#include "commands/pipeline.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/unit_builder.h"
#include "import/dbwriter.h"

namespace {

using namespace unitfx;

// Multiplexer 5 (A 10, B 11, S 12, Y 13 and a second A, 15) whose type has
// two transfers from A to Y; port 8 named B belongs to element 6.
class Unmatched : public testing::Test {
 protected:
  void SetUp() override { two_transfer_mux_unit(u); }

  truua u;
};

TEST_F(Unmatched, TransfersNamingMissingPortsAreTheEntriesHoldingMinusOne) {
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
  opt.verbose = true;  // every transfer left out on its own line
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

// Without --verbose one line counts the transfers left out; --quiet keeps
// the summary alone, and the model is the same in every case.
TEST_F(AnalyseRun, TransfersLeftOutAreCountedUnlessVerboseAndQuietKeepsTheSummary) {
  std::string models[3];
  std::string summary;
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    opt.verbose = mode == 1;
    opt.quiet = mode == 2;
    truua uua;
    std::ostringstream out, err;
    ASSERT_EQ(run_analyse(uua, opt, out, err), ERR_OK) << err.str();
    std::ifstream f(opt.output);
    models[mode].assign(std::istreambuf_iterator<char>(f), {});
    const std::string text = out.str();
    const std::size_t at = text.find("Summary of pipe after stage scan:\n");
    ASSERT_NE(at, std::string::npos) << text;
    if (mode == 0) {
      summary = text.substr(at);
      EXPECT_EQ(err.str(),
                "warning: 3 transfers of 2 element types name ports the elements lack (an import leaves out the "
                "inputs tied to constants); they are left out of MI in " +
                    opt.output + " (--verbose lists them)\n");
      EXPECT_NE(text.find("Writing model"), std::string::npos);
    } else if (mode == 1) {
      const std::string warnings = err.str();
      EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 3) << warnings;
    } else {
      EXPECT_EQ(text, summary);
      EXPECT_EQ(err.str(), "");
    }
  }
  EXPECT_EQ(models[1], models[0]);
  EXPECT_EQ(models[2], models[0]);

  // Quiet, an error still shows.
  opt.quiet = true;
  opt.prefix += "-missing";
  truua uua;
  std::ostringstream out, err;
  EXPECT_NE(run_analyse(uua, opt, out, err), ERR_OK);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("element descriptions"), std::string::npos) << err.str();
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

// Registers 1 (D 1, Q 2, CLK 3) and 2 (D 4, Q 5, CLK 6) clocked on the
// rising edge, multiplexer 3 (A 7, B 8, S 9, Y 10), primary ports 100, 200.
class Summary : public testing::Test {
 protected:
  void SetUp() override { two_register_unit(u); }

  truua u;
};

// The summary of `ufm analyse` words the result of check_testable.
TEST_F(Summary, NamesTheUntestablePortAndWhatItLacks) {
  u.name = "unit";
  u.ELN[3] = "mux";
  u.TDR = {{7, {1}}, {8, {2}}};
  u.I.insert(tpair{100, 9});
  u.TRV = {{10, {1}}};
  struct tcase {
    std::function<void(truua&)> change;
    const char* line;
  };
  const tcase cases[] = {
      {[](truua&) {}, "  testable: yes, every port of a non-register element is fed and observed\n"},
      {[](truua& u) { u.TDR.erase(8); },
       "  testable: no, port 8 (B) of element 3 (mux) is fed by no primary input and no register\n"},
      {[](truua& u) { u.TRV.clear(); },
       "  testable: no, port 10 (Y) of element 3 (mux) reaches no primary output and no register\n"},
  };
  const auto& stages = analyse_stages();
  const std::size_t access = std::find(stages.begin(), stages.end(), "access") - stages.begin();
  for (const tcase& c : cases) {
    truua v = u;
    c.change(v);
    std::ostringstream out;
    print_summary(v, access, out);
    EXPECT_NE(out.str().find(c.line), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("scan registers"), std::string::npos) << out.str();
    std::ostringstream before;
    print_summary(v, access - 1, before);
    EXPECT_EQ(before.str().find("testable"), std::string::npos) << before.str();
  }
}

}  // namespace
