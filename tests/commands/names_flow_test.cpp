// The design's names through import, analyse, cut, report, check, scan and
// dot: full names and source lines where the names file is beside the
// database and the model, the model's own names where it is not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/commands.h"
#include "common/scratch.h"
#include "frontend/frontend_fixture.h"

namespace fs = std::filesystem;

namespace {

struct tresult {
  int rc = 0;
  std::string out, err;
};

// Runs `ufm NAME ARGS...` in this process.
tresult ufm(const std::string& name, std::vector<std::string> args) {
  CLI::App app{"ufm", "ufm"};
  std::vector<std::unique_ptr<tcommand>> commands = make_commands();
  std::vector<CLI::App*> parsers;
  for (const auto& c : commands) parsers.push_back(add_command(app, *c));
  args.insert(args.begin(), name);
  std::reverse(args.begin(), args.end());
  app.parse(args);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (!parsers[i]->parsed()) continue;
    std::ostringstream out, err;
    tresult r;
    r.rc = run_command(*commands[i], out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  ADD_FAILURE() << "no command " << name;
  return {};
}

std::string read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string dir(const std::string& name) { return ufm_test::scratch_folder("names_flow/" + name).string(); }

// Two registers in a loop with names longer than a database holds.
const char* kLoop =
    "INPUT(start)\n"
    "OUTPUT(result)\n"
    "FIRST_STAGE_REGISTER_ONE = DFF(first_next)\n"
    "SECOND_STAGE_REGISTER_TWO = DFF(second_next)\n"
    "first_next = NAND(start, SECOND_STAGE_REGISTER_TWO)\n"
    "second_next = NOT(FIRST_STAGE_REGISTER_ONE)\n"
    "result = BUFF(SECOND_STAGE_REGISTER_TWO)\n";

TEST(NamesFlow, BenchNamesAndLinesReachEveryCommandAndFallBackWithout) {
  const std::string d = dir("bench");
  const std::string bench = d + "/loop.bench";
  std::ofstream(bench) << kLoop;
  ASSERT_EQ(ufm("import", {bench, "-o", d + "/loop", "-q"}).rc, 0);
  tresult a = ufm("analyse", {d + "/loop", "-o", d + "/loop.ufm", "--scan", "fewest", "-q"});
  ASSERT_EQ(a.rc, 0) << a.err;
  ASSERT_TRUE(fs::exists(d + "/loop.names"));
  // The register scanned, by its full name and line (the database holds 20
  // characters of it).
  EXPECT_NE(a.out.find("scan registers: 2 (SECOND_STAGE_REGISTER_TWO at loop.bench:4)"), std::string::npos) << a.out;

  tresult s = ufm("scan", {d + "/loop.ufm", "-q"});
  EXPECT_NE(s.out.find("  2 SECOND_STAGE_REGISTER_TWO at loop.bench:4\n"), std::string::npos) << s.out;
  EXPECT_NE(ufm("dot", {d + "/loop.ufm"}).out.find("FIRST_STAGE_REGISTER_ONE at loop.bench:3"), std::string::npos);
  ASSERT_EQ(ufm("report", {d + "/loop.ufm"}).rc, 0);
  EXPECT_NE(read(d + "/loop.html").find("FIRST_STAGE_REGISTER_ONE at loop.bench:3"), std::string::npos);

  // The cut model keeps the names (through the ufm beside this test: cut
  // ends its process); its report lists the broken loops port by port, each
  // by its model name and its net.
  const std::string s27 = std::string(UFM_SOURCE_DIR) + "/examples/iscas89/s27.bench";
  ASSERT_EQ(ufm("import", {s27, "-o", d + "/s27", "-q"}).rc, 0);
  a = ufm("analyse", {d + "/s27", "-o", d + "/s27.ufm", "-q"});
  ASSERT_EQ(a.rc, 0) << a.err;
  EXPECT_NE(a.out.find("testable: no, port 20 (A1, G14) of element 6 (G8 at s27.bench:21) is fed"), std::string::npos)
      << a.out;
  const fs::path ufm_exe = fs::read_symlink("/proc/self/exe").parent_path() / "ufm";
  const std::string cut = ufm_exe.string() + " cut " + d + "/s27.ufm --fewest -q >/dev/null";
  ASSERT_EQ(std::system(cut.c_str()), 0);
  ASSERT_EQ(read(d + "/s27_noloop.names"), read(d + "/s27.names"));
  ASSERT_EQ(ufm("report", {d + "/s27_noloop.ufm"}).rc, 0);
  // Long names may break at the page's break points (<wbr>).
  std::string page = read(d + "/s27_noloop.html");
  for (std::size_t at; (at = page.find("<wbr>")) != std::string::npos;) page.erase(at, 5);
  EXPECT_NE(page.find("36 (A2, G9) of 11 (G11 at s27.bench:29)"), std::string::npos);
  EXPECT_NE(page.find("Rx1"), std::string::npos);  // an inserted register: the model's name

  // The model alone: the model's names, with no warning.
  const std::string alone = dir("alone") + "/loop.ufm";
  fs::copy_file(d + "/loop.ufm", alone, fs::copy_options::overwrite_existing);
  s = ufm("scan", {alone, "-q"});
  EXPECT_EQ(s.out.find(" at "), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("  2 SECOND_STAGE_REGIS~2\n"), std::string::npos) << s.out;
  EXPECT_EQ(s.err, "");
  ASSERT_EQ(ufm("report", {alone}).rc, 0);
  EXPECT_EQ(read(dir("alone") + "/loop.html").find("loop.bench"), std::string::npos);

  // A broken names file: a warning with its line, and the model's names.
  std::ofstream(dir("alone") + "/loop.names") << "ufm-names 1\nE\tnot a line\n";
  tresult c = ufm("check", {alone});
  EXPECT_EQ(c.rc, 0);
  EXPECT_NE(c.err.find("loop.names: line 2"), std::string::npos) << c.err;
}

TEST(NamesFlow, AnalyseCarriesTheNamesAndRemovesOnesOfAnotherUnit) {
  const std::string d = dir("carry");
  std::ofstream(d + "/loop.bench") << kLoop;
  ASSERT_EQ(ufm("import", {d + "/loop.bench", "-o", d + "/loop", "-q"}).rc, 0);
  ASSERT_EQ(ufm("analyse", {d + "/loop", "-o", d + "/out/x.ufm", "-q"}).rc, 2);  // no folder out/
  ASSERT_EQ(ufm("analyse", {d + "/loop", "-o", d + "/x.ufm", "-q"}).rc, 0);
  EXPECT_EQ(read(d + "/x.names"), read(d + "/loop.names"));
  // The same unit from a database without names: the old names file goes.
  fs::remove(d + "/loop.names");
  ASSERT_EQ(ufm("analyse", {d + "/loop", "-o", d + "/x.ufm", "-q"}).rc, 0);
  EXPECT_FALSE(fs::exists(d + "/x.names"));
  // A names file that cannot be read is not passed on: a warning, no copy.
  std::ofstream(d + "/x.names") << "ufm-names 1\n";
  std::ofstream(d + "/loop.names") << "not names\n";
  tresult a = ufm("analyse", {d + "/loop", "-o", d + "/x.ufm"});
  ASSERT_EQ(a.rc, 0) << a.err;
  EXPECT_NE(a.err.find("loop.names: line 1: expected the header"), std::string::npos) << a.err;
  EXPECT_FALSE(fs::exists(d + "/x.names"));
}

TEST(NamesFlow, VerilogSourceLinesInTheSummaryAndTheReport) {
  if (!frontend_test::yosys_available()) GTEST_SKIP() << "yosys is not installed";
  const std::string d = dir("verilog");
  ASSERT_EQ(ufm("import", {frontend_test::design("counter.v"), "-o", d + "/counter", "-q"}).rc, 0);
  tresult a = ufm("analyse", {d + "/counter", "-o", d + "/counter.ufm", "-q"});
  ASSERT_EQ(a.rc, 0) << a.err;
  EXPECT_NE(a.out.find("scan registers: 2 (q at counter.v:4)"), std::string::npos) << a.out;
  ASSERT_EQ(ufm("report", {d + "/counter.ufm"}).rc, 0);
  const std::string page = read(d + "/counter.html");
  EXPECT_NE(page.find("$add at counter.v:6"), std::string::npos);
  EXPECT_NE(page.find("q at counter.v:4"), std::string::npos);
}

}  // namespace
