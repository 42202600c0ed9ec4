// Whole imports: Verilog through Yosys into a database that loads with the
// descriptions written beside it; designs of several files, modules defined
// nowhere and black boxes; what the import prints, verbose and quiet;
// Yosys's errors and a missing Yosys; file names that must stay file names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "frontend_fixture.h"

using namespace frontend_test;

namespace {

// Imports the single design at design_path under scratch/NAME and returns the result code. What
// the import prints to out is dropped; its error text replaces the contents of *errors when a
// pointer is given, so a string reused over two runs holds only the last run's messages.
terr run(const std::string& design_path, const std::string& name, std::string* errors = nullptr,
         const std::string& top = "") {
  timport_options opt;
  opt.design = design_path;
  opt.prefix = scratch(name);
  opt.top = top;
  std::ostringstream out, err;
  terr e = import_design(opt, out, err);
  if (errors) *errors = err.str();
  return e;
}

// Loads scratch/NAME with the descriptions and exceptions copied beside it.
terr load_beside(truua& u, const std::string& name) {
  const std::string prefix = scratch(name);
  int fels = 0, nprv = 0, nbrn = 0;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void. A
  // failed parse is reported here and the load still goes on; the caller judges only the code
  // LoadUUA returns.
  EXPECT_EQ(u.parsevhc(prefix + ".vhc", fels), ERR_OK);
  EXPECT_EQ(u.parseexc(prefix + ".exc"), ERR_OK);
  tdbfiles f = dbfile_names(prefix);
  return u.LoadUUA(f.prv, f.brn, f.spj, f.spi, nprv, nbrn);
}

// A skip in SetUp keeps the test body from running, so without Yosys these tests count as skipped,
// not failed. Tests that must run without it use plain TEST in the suite DesignImport.
class YosysImport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!yosys_available()) GTEST_SKIP() << "yosys is not installed";
  }
};

TEST_F(YosysImport, DesignsLoadWithEveryCellDescribed) {
  struct tcase {
    const char* file;
    const char* name;
    std::size_t registers;
    const char* register_type;
  };
  const tcase cases[] = {
      {"counter.v", "counter", 1, "$adff"},
      {"accu.v", "accu", 1, "$dffe"},
      {"fsm.v", "fsm", 1, "$sdffe_npp"},  // falling clock, reset and enable active high
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.file);
    std::string err;
    ASSERT_EQ(run(design(c.file), c.name, &err), ERR_OK) << err;
    truua u;
    ASSERT_EQ(load_beside(u, c.name), ERR_OK);
    EXPECT_EQ(u.name, c.name);
    EXPECT_EQ(u.R.size(), c.registers);
    EXPECT_NE(element_of_type(u, c.register_type), 0);
    // Every element's type must be among the descriptions loaded from the .vhc file. The black box
    // further down is the exception, checked by a count of 0.
    for (const auto& [e, type] : u.ELT) EXPECT_TRUE(u.vhc.count(type)) << type;
  }
}

// The two imports use different prefixes but must write equal text, so the prefix must not find
// its way into any of the four files.
TEST_F(YosysImport, TheSameNetlistComesFromVerilogAndFromItsJson) {
  ASSERT_EQ(run(design("counter.v"), "from-v"), ERR_OK);
  ASSERT_EQ(run(design("counter.json"), "from-json"), ERR_OK);
  for (const char* ext : {".prv", ".brn", ".spj", ".spi"}) {
    std::string a = read_text(scratch("from-v") + ext), b = read_text(scratch("from-json") + ext);
    // The headers carry the same date; the rest is the netlist.
    EXPECT_EQ(a, b) << ext;
  }
}

TEST_F(YosysImport, YosysErrorsAreShown) {
  const std::string bad = scratch("bad.v");
  // The & lacks its right operand, so Yosys stops while parsing.
  std::ofstream(bad) << "module bad(input a, output y);\n  assign y = a &;\nendmodule\n";
  std::string err;
  EXPECT_EQ(run(bad, "bad", &err), ERR_OPEN);
  EXPECT_NE(err.find("syntax error"), std::string::npos) << err;
  EXPECT_NE(err.find("Yosys failed"), std::string::npos) << err;
  // A failed import must leave no database behind that could be loaded by mistake.
  EXPECT_FALSE(std::filesystem::exists(scratch("bad.prv")));

  // The design is good here and only the top is wrong. err now holds this run's text, so the
  // search for nosuch cannot match the syntax error above.
  EXPECT_EQ(run(design("counter.v"), "notop", &err, "nosuch"), ERR_OPEN);
  EXPECT_NE(err.find("nosuch"), std::string::npos) << err;
}

TEST_F(YosysImport, FileNamesAreNeverReadAsCommands) {
  // Relative names, given from the scratch directory: a Yosys command, an
  // option, a here document.
  const std::string names[] = {"odd; write_verilog hacked.v; x.v", "-q.v", "<<EOF.v"};
  const std::filesystem::path here = std::filesystem::current_path();
  // The names must reach the import bare: with a directory in front, -q.v would no longer start
  // with a dash. The old directory is restored at the end because the working directory belongs to
  // the whole process.
  std::filesystem::current_path(scratch_dir());
  int k = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // copy_file throws if the target exists, so the scratch directory must not already hold files
    // of these names.
    std::filesystem::copy_file(design("counter.v"), name);
    const std::string prefix = "odd" + std::to_string(++k);
    std::string err;
    // EXPECT lets the loop run on after a failure; an ASSERT would leave the test before the
    // working directory is restored.
    EXPECT_EQ(run(name, prefix, &err), ERR_OK) << err;
    truua u;
    EXPECT_EQ(load_beside(u, prefix), ERR_OK);
    EXPECT_EQ(u.name, "counter");
  }
  // The first name, if run as a script, would write this file. The path is relative, so the check
  // has to come before the directory is changed back.
  EXPECT_FALSE(std::filesystem::exists("hacked.v"));
  std::filesystem::current_path(here);
}

TEST_F(YosysImport, TheTemporaryDirectoryIsRemoved) {
  const std::string tmp = scratch("tmp");
  std::filesystem::create_directory(tmp);
  const char* old = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the text getenv points to. The pointer itself is later
  // tested only for null, which tells an unset TMPDIR from an empty one.
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  terr e = run(design("accu.v"), "accu-tmp");
  if (old) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  // Checked only after TMPDIR is restored: a failing ASSERT returns at once and would leave the
  // changed variable to later tests.
  ASSERT_EQ(e, ERR_OK);
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// A top with a register in a module of its own file and a cell of a module
// that no file defines.
const char* const kTopText =
    "module top(input clk, input a, output y);\n"
    "  wire t;\n"
    "  stage u1(.clk(clk), .d(a), .q(t));\n"
    "  vendor_pad pad0(.a(t), .y(y));\n"
    "endmodule\n";
const char* const kStageText =
    "module stage(input clk, input d, output reg q);\n"
    "  always @(posedge clk) q <= d;\n"
    "endmodule\n";

struct tmulti_run {
  terr result;
  std::string out, err;
};

// The first file becomes the design and the others follow in more_designs, so {top, stage} gives
// design = top and more_designs = {stage}. The list must not be empty, since front() is taken
// unchecked.
tmulti_run run_files(const std::vector<std::string>& files, const std::string& name,
                     const std::vector<std::string>& blackboxes, bool verbose = false, bool quiet = false) {
  timport_options opt;
  opt.design = files.front();
  opt.more_designs.assign(files.begin() + 1, files.end());
  opt.blackboxes = blackboxes;
  opt.prefix = scratch(name);
  opt.verbose = verbose;
  opt.quiet = quiet;
  std::ostringstream out, err;
  terr e = import_design(opt, out, err);
  return {e, out.str(), err.str()};
}

TEST_F(YosysImport, SeveralFilesMakeOneDesignAndEveryUndefinedModuleIsNamed) {
  const std::string top = scratch("multi_top.v"), stage = scratch("multi_stage.sv");
  std::ofstream(top) << kTopText;
  std::ofstream(stage) << kStageText;

  // The top alone: both modules are missing, each named with its instance.
  tmulti_run r = run_files({top}, "multi-alone", {});
  // An undefined module gives ERR_FORMAT, unlike the ERR_OPEN of a syntax error or an unknown top.
  EXPECT_EQ(r.result, ERR_FORMAT);
  EXPECT_NE(r.err.find("module stage is used but defined nowhere (instance u1 in top)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("module vendor_pad is used but defined nowhere (instance pad0 in top)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("--blackbox vendor_pad"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(scratch("multi-alone.prv")));

  // With the file of stage, the pad is the one module missing.
  r = run_files({top, stage}, "multi-pad", {});
  EXPECT_EQ(r.result, ERR_FORMAT);
  EXPECT_EQ(r.err.find("module stage"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("module vendor_pad is used"), std::string::npos) << r.err;

  // Named a black box, the pad stays a cell of its type, with no
  // description and so no transfers; the register of stage is flattened in.
  r = run_files({top, stage}, "multi", {"vendor_pad"});
  ASSERT_EQ(r.result, ERR_OK) << r.err;
  EXPECT_NE(r.out.find("yosys: reading " + top + ", " + stage + "\n"), std::string::npos) << r.out;
  truua u;
  ASSERT_EQ(load_beside(u, "multi"), ERR_OK);
  EXPECT_EQ(u.name, "top");
  // The one register is q of stage, which shows that u1 was flattened into top.
  EXPECT_EQ(u.R.size(), 1u);
  const tid pad = element_of_type(u, "vendor_pad");
  ASSERT_NE(pad, 0);
  EXPECT_EQ(u.vhc.count("vendor_pad"), 0u);
  EXPECT_EQ(u.ELN.at(pad), "pad0");
  EXPECT_EQ(r.err.find("--blackbox"), std::string::npos) << r.err;

  // A black box the design defines (or never uses) is said to have no
  // effect; the import goes on with the module as defined.
  r = run_files({top, stage}, "multi-defined", {"vendor_pad", "stage"});
  ASSERT_EQ(r.result, ERR_OK) << r.err;
  EXPECT_NE(r.err.find("warning: --blackbox stage has no effect: no cell of top is of an undefined module stage"),
            std::string::npos)
      << r.err;
  // vendor_pad is still a real black box in this run, so the warning must single out stage.
  EXPECT_EQ(r.err.find("--blackbox vendor_pad"), std::string::npos) << r.err;
}

TEST_F(YosysImport, OnlyVerilogFilesAreReadTogether) {
  const std::string top = scratch("together_top.v");
  std::ofstream(top) << kTopText;
  // The test never writes netlist.bench, yet the answer wanted is ERR_PARAMS and not ERR_OPEN: the
  // mix must be refused by the file's name, before it is opened.
  for (const std::string& other : {design("counter.json"), scratch("netlist.bench")}) {
    tmulti_run r = run_files({top, other}, "together", {});
    EXPECT_EQ(r.result, ERR_PARAMS) << other;
    EXPECT_NE(r.err.find(other + ": a .json or .bench netlist is imported alone"), std::string::npos) << r.err;
    // The netlist comes first this time, so the rule is checked for the main design as well as for
    // a further file.
    r = run_files({other, top}, "together", {});
    EXPECT_EQ(r.result, ERR_PARAMS) << other;
  }
  // A further file that is not there is named.
  tmulti_run r = run_files({top, scratch("absent.v")}, "together", {"vendor_pad"});
  EXPECT_EQ(r.result, ERR_OPEN);
  EXPECT_NE(r.err.find("cannot read the design " + scratch("absent.v")), std::string::npos) << r.err;
}

// Lines of `text` that start with `head`.
std::size_t lines_starting(const std::string& text, const std::string& head) {
  std::size_t n = 0;
  std::istringstream in(text);
  // rfind with position 0 can match only at the start of the line, and the comparison adds 0 or 1.
  // For "note: a" followed by "a note: b" the count is 1.
  for (std::string line; std::getline(in, line);) n += line.rfind(head, 0) == 0;
  return n;
}

TEST_F(YosysImport, NotesAreCountedUnlessVerboseAndQuietKeepsTheResult) {
  // Ports named longer than a record holds: each shortened name is a note.
  const std::string v = scratch("long_names.v");
  std::ofstream(v) << "module long_names(input clock_of_the_whole_unit, input data_in_from_the_left,\n"
                      "                  output reg data_out_to_the_right);\n"
                      "  always @(posedge clock_of_the_whole_unit) data_out_to_the_right <= data_in_from_the_left;\n"
                      "endmodule\n";
  tmulti_run verbose = run_files({v}, "notes-v", {}, true);
  ASSERT_EQ(verbose.result, ERR_OK) << verbose.err;
  const std::size_t notes = lines_starting(verbose.out, "note: ");
  // At least two notes are needed, as the summary checked below has the plural "notes". The number
  // counted here must be the one the plain run reports.
  ASSERT_GT(notes, 1u) << verbose.out;

  tmulti_run plain = run_files({v}, "notes", {});
  ASSERT_EQ(plain.result, ERR_OK) << plain.err;
  EXPECT_EQ(lines_starting(plain.out, "note: "), 0u) << plain.out;
  EXPECT_EQ(lines_starting(plain.out, "mapped: "), 1u) << plain.out;
  EXPECT_NE(plain.out.find(", " + std::to_string(notes) + " notes (listed with --verbose)\n"), std::string::npos)
      << plain.out;

  tmulti_run quiet = run_files({v}, "notes-q", {}, false, true);
  ASSERT_EQ(quiet.result, ERR_OK) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  std::istringstream lines(quiet.out);
  std::string first, second, more;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first.rfind("circuit long_names: ", 0), 0u) << quiet.out;
  EXPECT_EQ(second.rfind("written: ", 0), 0u) << quiet.out;
  // The third getline must fail: a quiet import prints exactly two lines, the circuit and the
  // files written.
  EXPECT_FALSE(std::getline(lines, more)) << quiet.out;
  // Quiet or not, the same database.
  EXPECT_EQ(read_text(scratch("notes-q.spj")), read_text(scratch("notes.spj")));
}

TEST(DesignImport, AMissingYosysSaysHowToInstallIt) {
  timport_options opt;
  opt.design = design("counter.v");
  opt.prefix = scratch("noyosys");
  opt.yosys = "ufm-no-such-yosys";
  std::ostringstream out, err;
  EXPECT_EQ(import_design(opt, out, err), ERR_OPEN);
  EXPECT_NE(err.str().find("apt-get install yosys"), std::string::npos) << err.str();
}

TEST(DesignImport, WrongOptionsAreRefused) {
  struct tcase {
    std::string design, prefix, top;
    terr want;
    const char* says;
  };
  // Each row expects one code and a piece of its message. design.vhdl is refused for its extension
  // with ERR_PARAMS, while missing.v, whose extension is accepted, gets as far as ERR_OPEN.
  const tcase cases[] = {
      {design("counter.v"), "p1", "a; shell", ERR_PARAMS, "not a plain Verilog identifier"},
      {design("counter.v"), "p2", "$x", ERR_PARAMS, "not a plain Verilog identifier"},
      {scratch("design.vhdl"), "p3", "", ERR_PARAMS, "not a design file"},
      {scratch("missing.v"), "p4", "", ERR_OPEN, "cannot read the design"},
      {std::string(300, 'a') + ".v", "p5", "", ERR_OPEN, "cannot read the design"},  // a name too long
      {std::string(300, 'a') + ".bench", "p6", "", ERR_OPEN, "cannot read the design"},
      {design("counter.json"), "", "", ERR_PARAMS, "no output PREFIX"},
  };
  for (const tcase& c : cases) {
    timport_options opt;
    opt.design = c.design;
    // An empty prefix is passed on as it is, since scratch would turn it into a path and the last
    // row would no longer test a missing PREFIX.
    opt.prefix = c.prefix.empty() ? "" : scratch(c.prefix);
    opt.top = c.top;
    std::ostringstream out, err;
    EXPECT_EQ(import_design(opt, out, err), c.want) << c.design << " " << c.top;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
}

TEST(DesignImport, AJsonNetlistNeedsNoYosysAndBringsTheLibrary) {
  timport_options opt;
  opt.design = design("accu.json");
  opt.prefix = scratch("accu-json");
  // No such program exists, so the import can succeed only if it never needs Yosys for a JSON
  // netlist.
  opt.yosys = "ufm-no-such-yosys";
  std::ostringstream out, err;
  timport_summary sum;
  ASSERT_EQ(import_design(opt, out, err, &sum), ERR_OK) << err.str();
  EXPECT_EQ(sum.cells, 2u);
  EXPECT_EQ(sum.registers, 1u);
  EXPECT_EQ(sum.gates, 12u);
  // The descriptions written beside the database must equal the default cell library, text for
  // text.
  EXPECT_EQ(read_text(opt.prefix + ".vhc"), read_text(default_cell_library()));
  EXPECT_NE(out.str().find("2 cells (1 registers), 12 gates"), std::string::npos) << out.str();
  truua u;
  EXPECT_EQ(load_beside(u, "accu-json"), ERR_OK);

  // The text breaks off inside the object of m. Prefix and program name stay as above, and fresh
  // streams keep the first import's output out of the check.
  std::ofstream(scratch("broken.json")) << "{\"modules\": {\"m\": ";
  opt.design = scratch("broken.json");
  std::ostringstream out2, err2;
  EXPECT_EQ(import_design(opt, out2, err2), ERR_FORMAT);
  EXPECT_NE(err2.str().find("not a Yosys JSON netlist"), std::string::npos) << err2.str();
}

}  // namespace
