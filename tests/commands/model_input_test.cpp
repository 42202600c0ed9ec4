// A model file analysed again: what tells it from a database PREFIX, the
// analysis of an analysed model, the analysis of a loop-cut model against
// the database that holds the inserted registers, and models the analysis
// refuses.
#include "commands/model_input.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/pipeline.h"
#include "cut/cut_run.h"
#include "import/dbwriter.h"
#include "model/fields.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// A register that holds its value through a multiplexer (a register loop
// r.Q -> hold.A -> hold.Y -> r.D), loaded when LOAD is set from a second
// register s that a constant (an element type without a description)
// feeds; a buffer enabled by EN drives OUT from r, an inverter NOUT.  Only
// a clocked transfer stops s from reaching OUT through r.
//
//   LOAD 2, CLK 3, EN 4 -> unit; OUT 5, NOUT 6 <- unit
//   1 r (DFF: D 10, CLK 11, Q 12)   2 hold (MUX2: A 20, B 21, S 22, Y 23)
//   3 drv (BUF: A 30, EN 31, Y 32)  4 neg (INV: A 40, Y 41)
//   5 s (DFF: D 50, CLK 51, Q 52)   6 k (CONST: Y 60)
tcircuitdb hold_unit() {
  tcircuitdb db;
  db.id = 7;
  db.date = "2026-01-02";
  db.name = "hold";
  db.gates = {{{2, "LOAD", 1}, {3, "CLK", 1}, {4, "EN", 1}}, {}, {{5, "OUT", 4}, {6, "NOUT", 4}}};
  db.elements = {
      {1, "r", "DFF", {{{10, "D", 4}, {11, "CLK", 1}}, {}, {{12, "Q", 4}}}},
      {2, "hold", "MUX2", {{{20, "A", 4}, {21, "B", 4}, {22, "S", 1}}, {}, {{23, "Y", 4}}}},
      {3, "drv", "BUF", {{{30, "A", 4}, {31, "EN", 1}}, {}, {{32, "Y", 4}}}},
      {4, "neg", "INV", {{{40, "A", 4}}, {}, {{41, "Y", 4}}}},
      {5, "s", "DFF", {{{50, "D", 4}, {51, "CLK", 1}}, {}, {{52, "Q", 4}}}},
      {6, "k", "CONST", {{}, {}, {{60, "Y", 4}}}},
  };
  db.nets = {{60, 50}, {52, 21}, {2, 22}, {3, 11, 51}, {4, 31}, {12, 20, 30, 40}, {23, 10}, {32, 5}, {41, 6}};
  return db;
}

constexpr const char* kDescriptions = R"(element("DFF", 'T', [[["D","Q"],["CLK",==^]]])
element("MUX2", 'C', [[["A","Y"],["S",0]], [["B","Y"],["S",1]]])
element("BUF", 'C', [[["A","Y"],["EN",=1]]])
element("INV", 'I', [[["A","Y"],["A",x]]])
)";
// The register the loop cutting inserts, described as it enters it.
constexpr const char* kInserted = R"(element("xdff", 'T', [[["D","Q"],["CLK",==^]]])
)";

// The database of a model: its elements with their ports by role (a port
// both input and output is bidirectional, CI ports are inputs) and its nets.
tcircuitdb database_of(const tuua& u) {
  tcircuitdb db;
  db.id = 7;
  db.date = "2026-01-02";
  db.name = u.name;
  auto gate = [&](tid p) {
    const auto w = u.WIDTH.find(p);
    return tdbgate{p, u.GN.at(p), w == u.WIDTH.end() ? 1 : w->second};
  };
  for (tid p : u.PI) db.gates.in.push_back(gate(p));
  for (tid p : u.PO) db.gates.out.push_back(gate(p));
  for (tid e : u.E) {
    tdbelement el{e, u.ELN.at(e), u.ELT.at(e), {}};
    for (tid p : u.PSI.at(e)) {
      const bool in = u.INP.contains(p) || u.CI.contains(p), out = u.OUTP.contains(p);
      (in && out ? el.gates.inout : in ? el.gates.in : el.gates.out).push_back(gate(p));
    }
    db.elements.push_back(el);
  }
  for (const auto& [node, ports] : u.V) db.nets.emplace_back(ports.begin(), ports.end());
  return db;
}

class Reanalyse : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("ufm_reanalyse_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(WriteCircuitDB(hold_unit(), path("hold")), ERR_OK);
    std::ofstream(path("hold.vhc")) << kDescriptions;
    std::ofstream(path("hold.exc")) << "\"CLK\"\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // `ufm analyse INPUT -o OUTPUT [--stop-after STAGE]`; the step lines in
  // `log`.
  terr analyse(const std::string& input, const std::string& output, const std::string& stop_after = "") {
    tanalyse_options opt;
    std::string why;
    opt.model = analyse_input_kind(input, why) == tanalyse_input::model;
    opt.prefix = input;
    opt.output = output;
    opt.stop_after = stop_after;
    truua uua;
    std::ostringstream out, err;
    const terr e = run_analyse(uua, opt, out, err);
    log = out.str();
    errors = err.str();
    return e;
  }

  fs::path dir;
  std::string log, errors;
};

// The analysis of a model written after any stage gives the file that the
// whole analysis of the database gives, byte for byte: what the file holds
// of an earlier analysis is computed again, and the clocked transfers come
// from MI alone.
TEST_F(Reanalyse, AnalysedModelAnalysedAgainIsTheSameFile) {
  ASSERT_EQ(analyse(path("hold"), path("whole.ufm")), ERR_OK) << errors;
  const std::string whole = slurp(dir / "whole.ufm");
  ASSERT_NE(whole.find("$TDR:"), std::string::npos);
  // What each stage leaves in the file.
  const char* dropped[] = {"none", "I, II, RO, DELTA", "I, II, RO, DELTA, TDR, TRV",
                           "I, II, RO, DELTA, TDR, TRV, TIR, TOR", "I, II, RO, DELTA, TDR, TRV, TIR, TOR, SCAN"};
  for (std::size_t k = 0; k < analyse_stages().size(); ++k) {
    const std::string& stage = analyse_stages()[k];
    SCOPED_TRACE(stage);
    ASSERT_EQ(analyse(path("hold"), path("first.ufm"), stage), ERR_OK) << errors;
    ASSERT_EQ(analyse(path("first.ufm"), path("again.ufm")), ERR_OK) << errors;
    EXPECT_EQ(slurp(dir / "again.ufm"), whole);
    EXPECT_EQ(errors, "");
    EXPECT_NE(log.find("Reading model (" + path("first.ufm") +
                       ")... Done, unit: hold, elements: 6, registers: 2, "
                       "element ports: 16, transfers: 6, transfer conditions: 6, dropped of an earlier analysis: " +
                       dropped[k] + "\n"),
              std::string::npos)
        << log;
  }
}

// The loop-cut model, analysed, against the analysis of the database that
// holds the inserted register as an element of its own type.  The cutting
// keeps the wires between the inserted D and the port it cut off in C (and
// drops that port's wire to itself), so the paths through them differ; with
// the wires of the database the whole model is the same.  The register
// counts as one from the model alone.
TEST_F(Reanalyse, CutModelAnalysesAsTheDatabaseWithTheInsertedRegister) {
  ASSERT_EQ(analyse(path("hold"), path("hold.ufm")), ERR_OK) << errors;
  tuua cut;
  tcut_options copt;
  copt.model = path("hold.ufm");
  copt.output = path("hold_noloop.ufm");
  std::ostringstream transcript;
  std::string last;
  ASSERT_EQ(cut_run(cut, copt, transcript, last), 0) << transcript.str();
  ASSERT_EQ(analyse(path("hold_noloop.ufm"), path("cut.ufm")), ERR_OK) << errors;
  tuua analysed;
  std::ostringstream sections;
  ASSERT_EQ(analysed.LoadFormalUUA(path("cut.ufm"), sections), ERR_OK);
  ASSERT_EQ(analysed.E.size(), 7u);
  EXPECT_EQ(analysed.ELT.at(7), "xdff");
  EXPECT_EQ(analysed.R, (telset{1, 5, 7}));

  ASSERT_EQ(WriteCircuitDB(database_of(analysed), path("made")), ERR_OK);
  std::ofstream(path("made.vhc")) << kDescriptions << kInserted;
  std::ofstream(path("made.exc")) << "\"CLK\"\n";
  ASSERT_EQ(analyse(path("made"), path("made.ufm")), ERR_OK) << errors;
  tuua made;
  ASSERT_EQ(made.LoadFormalUUA(path("made.ufm"), sections), ERR_OK);

  // The database numbers its nets by their first gate.
  auto nets = [](const tuua& u) {
    std::set<std::vector<tid>> all;
    for (const auto& [node, ports] : u.V) all.emplace(ports.begin(), ports.end());
    return all;
  };
  EXPECT_EQ(nets(made), nets(analysed));
  made.V = analysed.V;
  EXPECT_FALSE(made.C == analysed.C);
  for_each_field([&](const auto& fd) {
    const std::string_view key = fd.key;
    if (key != "C" && key != "I" && key != "II" && key != "RO" && key != "DELTA") {
      EXPECT_TRUE(fd.of(made) == fd.of(analysed)) << key;
    }
  });
  EXPECT_EQ(analysed.SCAN, (telset{5}));  // s, which only the constant feeds
  EXPECT_FALSE(analysed.TDR.empty());

  // With the database's wires, the same model in every field.
  analysed.C = made.C;
  ASSERT_EQ(analysed.WriteFormalUUA(path("rewired.ufm")), ERR_OK);
  ASSERT_EQ(analyse(path("rewired.ufm"), path("rewired_again.ufm")), ERR_OK) << errors;
  tuua rewired;
  ASSERT_EQ(rewired.LoadFormalUUA(path("rewired_again.ufm"), sections), ERR_OK);
  rewired.V = made.V;
  for_each_field([&](const auto& fd) { EXPECT_TRUE(fd.of(made) == fd.of(rewired)) << fd.key; });
}

// Transfers whose description names a port the element lacks are left out
// of MI in the file: analysed again they count as unclocked, with a
// warning, and data passes through the registers (s reaches OUT's buffer
// through r).
TEST_F(Reanalyse, TransfersLeftOutOfMIWarnAndCountAsUnclocked) {
  std::ofstream(path("hold.vhc"), std::ios::trunc) << R"(element("DFF", 'T', [[["D","Q"],["CLK",==^],["RST",=0]]])
)" << std::string(kDescriptions).substr(std::string(kDescriptions).find('\n') + 1);
  ASSERT_EQ(analyse(path("hold"), path("first.ufm")), ERR_OK) << errors;
  ASSERT_EQ(analyse(path("first.ufm"), path("again.ufm")), ERR_OK) << errors;
  EXPECT_EQ(errors, "warning: 2 transfers of M in " + path("first.ufm") +
                        " have no conditions in MI and count as unclocked (the analysis of a database leaves out of "
                        "the file the conditions that name ports the elements lack)\n");
  tuua first, again;
  std::ostringstream sections;
  ASSERT_EQ(first.LoadFormalUUA(path("first.ufm"), sections), ERR_OK);
  ASSERT_EQ(again.LoadFormalUUA(path("again.ufm"), sections), ERR_OK);
  EXPECT_EQ(first.TDR.at(30), (telset{1}));
  EXPECT_EQ(again.TDR.at(30), (telset{1, 5}));
}

// What the argument names: the file's name, its first section, a database
// beside it.
TEST_F(Reanalyse, ArgumentNamesAModelADatabaseOrNeither) {
  std::ofstream(path("model")) << "# a unit\n  $NAME: \"u\";\n";
  std::ofstream(path("text")) << "module m; endmodule\n";
  std::ofstream(path("hold.prv.txt")) << "not a model\n";
  fs::create_directories(dir / "folder");
  const struct {
    std::string arg;
    tanalyse_input kind;
    const char* why;
  } cases[] = {
      {path("absent.ufm"), tanalyse_input::model, ""},
      {path("model"), tanalyse_input::model, ""},
      {path("hold"), tanalyse_input::database, ""},
      {path("absent"), tanalyse_input::database, ""},
      {path("text"), tanalyse_input::neither, " does not start with a section ($NAME: ...), and "},
      {path("folder"), tanalyse_input::neither, " is a folder, and "},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(analyse_input_kind(c.arg, why), c.kind) << c.arg;
    EXPECT_EQ(why, *c.why == 0 ? "" : c.arg + c.why + c.arg + ".prv does not exist");
  }
}

// A model whose ports or transfers cannot belong to one element each is
// refused at the reading, with what is wrong; an unreadable one with the
// reader's error.
TEST_F(Reanalyse, ModelsTheAnalysisCannotTakeAreRefused) {
  ASSERT_EQ(analyse(path("hold"), path("hold.ufm"), "import"), ERR_OK) << errors;
  const std::string model = slurp(dir / "hold.ufm");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string m = model;
    const std::size_t at = m.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) m.replace(at, from.size(), to);
    return m;
  };
  const struct {
    std::string text;
    terr code;
    std::string message;
  } cases[] = {
      {replaced("2-20,21,22,23,.", "2-12,20,21,22,23,."), ERR_INCONSISTENT, ": port 12 is listed for elements 1 and 2"},
      {replaced("$M: ", "$M: 12,23;"), ERR_INCONSISTENT, ": transfer 12 - 23 joins ports of no one element"},
      {model.substr(0, model.size() / 2), ERR_FORMAT, ""},
  };
  for (const auto& c : cases) {
    std::ofstream(path("bad.ufm"), std::ios::trunc) << c.text;
    EXPECT_EQ(analyse(path("bad.ufm"), path("out.ufm")), c.code) << errors;
    EXPECT_NE(log.find("Reading model (" + path("bad.ufm") + ")... failed\n"), std::string::npos) << log;
    EXPECT_NE(errors.find("model " + path("bad.ufm") + c.message), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir / "out.ufm"));
  }
}

}  // namespace
