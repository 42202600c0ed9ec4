// Whole imports: Verilog through Yosys into a database that loads with the
// descriptions written beside it; Yosys's errors and a missing Yosys; file
// names that must stay file names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "frontend_fixture.h"

using namespace frontend_test;

namespace {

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
  EXPECT_EQ(u.parsevhc(prefix + ".vhc", fels), ERR_OK);
  EXPECT_EQ(u.parseexc(prefix + ".exc"), ERR_OK);
  tdbfiles f = dbfile_names(prefix);
  return u.LoadUUA(f.prv, f.brn, f.spj, f.spi, nprv, nbrn);
}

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
    for (const auto& [e, type] : u.ELT) EXPECT_TRUE(u.vhc.count(type)) << type;
  }
}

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
  std::ofstream(bad) << "module bad(input a, output y);\n  assign y = a &;\nendmodule\n";
  std::string err;
  EXPECT_EQ(run(bad, "bad", &err), ERR_OPEN);
  EXPECT_NE(err.find("syntax error"), std::string::npos) << err;
  EXPECT_NE(err.find("Yosys failed"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(scratch("bad.prv")));

  EXPECT_EQ(run(design("counter.v"), "notop", &err, "nosuch"), ERR_OPEN);
  EXPECT_NE(err.find("nosuch"), std::string::npos) << err;
}

TEST_F(YosysImport, FileNamesAreNeverReadAsCommands) {
  // Relative names, given from the scratch directory: a Yosys command, an
  // option, a here document.
  const std::string names[] = {"odd; write_verilog hacked.v; x.v", "-q.v", "<<EOF.v"};
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(scratch_dir());
  int k = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::filesystem::copy_file(design("counter.v"), name);
    const std::string prefix = "odd" + std::to_string(++k);
    std::string err;
    EXPECT_EQ(run(name, prefix, &err), ERR_OK) << err;
    truua u;
    EXPECT_EQ(load_beside(u, prefix), ERR_OK);
    EXPECT_EQ(u.name, "counter");
  }
  EXPECT_FALSE(std::filesystem::exists("hacked.v"));
  std::filesystem::current_path(here);
}

TEST_F(YosysImport, TheTemporaryDirectoryIsRemoved) {
  const std::string tmp = scratch("tmp");
  std::filesystem::create_directory(tmp);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  terr e = run(design("accu.v"), "accu-tmp");
  if (old) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_EQ(e, ERR_OK);
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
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
  opt.yosys = "ufm-no-such-yosys";
  std::ostringstream out, err;
  timport_summary sum;
  ASSERT_EQ(import_design(opt, out, err, &sum), ERR_OK) << err.str();
  EXPECT_EQ(sum.cells, 2u);
  EXPECT_EQ(sum.registers, 1u);
  EXPECT_EQ(sum.gates, 12u);
  EXPECT_EQ(read_text(opt.prefix + ".vhc"), read_text(default_cell_library()));
  EXPECT_NE(out.str().find("2 cells (1 registers), 12 gates"), std::string::npos) << out.str();
  truua u;
  EXPECT_EQ(load_beside(u, "accu-json"), ERR_OK);

  std::ofstream(scratch("broken.json")) << "{\"modules\": {\"m\": ";
  opt.design = scratch("broken.json");
  std::ostringstream out2, err2;
  EXPECT_EQ(import_design(opt, out2, err2), ERR_FORMAT);
  EXPECT_NE(err2.str().find("not a Yosys JSON netlist"), std::string::npos) << err2.str();
}

}  // namespace
