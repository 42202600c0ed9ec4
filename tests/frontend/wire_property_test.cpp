// Import, analysis and loop cutting keep every wire of a design: after
// loopcut, each wire from a driver to a sink is still there or runs through
// an inserted register; the check finds nothing undriven or unread before
// and after.  On generated netlists with sliced buses and on the ITC'99
// designs when they are there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "analysis/check_report.h"
#include "commands/pipeline.h"
#include "frontend_fixture.h"
#include "loops/run.h"
#include "random_netlist.h"
#include "wire_property.h"

namespace {

using namespace frontend_test;

// Analyses the database PREFIX, cuts its loops and checks both models.
void check_flow(const std::string& prefix, const std::string& what) {
  truua u;
  tanalyse_options opt;
  opt.prefix = prefix;
  opt.output = prefix + ".ufm";
  std::ostringstream out, err;
  ASSERT_EQ(run_analyse(u, opt, out, err), ERR_OK) << what << "\n" << out.str() << err.str();

  tuua before;
  std::ostringstream sections;
  ASSERT_EQ(before.LoadFormalUUA(opt.output, sections), ERR_OK) << what;
  std::ostringstream report;
  tcheck_report r = check_model(before);
  print_check_report(before, r, report);
  EXPECT_TRUE(r.passed()) << what << " (analysed)\n" << report.str();

  tuua after;
  unsigned seed = 12345;
  std::ostringstream run;
  ASSERT_EQ(
      kovrin_run(after, opt.output, run, [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; }), 0)
      << what << "\n"
      << run.str();
  std::ostringstream report2;
  r = check_model(after);
  print_check_report(after, r, report2);
  EXPECT_TRUE(r.passed()) << what << " (loop-free)\n" << report2.str();
  std::vector<std::string> lost = lost_wires(before, after);
  EXPECT_TRUE(lost.empty()) << what << ": " << lost.size() << " wires lost, the first "
                            << (lost.empty() ? "" : lost.front());
}

TEST(WireProperty, GeneratedNetlistsWithSlicedBuses) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    trandom_netlist gen(seed);
    const std::string text = gen.json(2 + static_cast<int>(seed % 4), 4 + static_cast<int>(seed % 7), 2, 2);
    const std::string prefix = scratch("gen" + std::to_string(seed));
    timport_options imp;
    imp.design = prefix + ".json";
    imp.prefix = prefix;
    std::ofstream(imp.design) << text;
    std::ostringstream out, err;
    ASSERT_EQ(import_design(imp, out, err), ERR_OK) << err.str();
    check_flow(prefix, "generated netlist of seed " + std::to_string(seed));
  }
}

class ItcWireProperty : public testing::TestWithParam<std::string> {};

TEST_P(ItcWireProperty, EveryWireKept) {
  const std::string v = std::string(UFM_SOURCE_DIR) + "/../shared/itc99/" + GetParam() + ".v";
  if (!std::filesystem::exists(v)) GTEST_SKIP() << "no " << v;
  if (!yosys_available()) GTEST_SKIP() << "no yosys";
  timport_options imp;
  imp.design = v;
  imp.prefix = scratch("itc_" + GetParam());
  std::ostringstream out, err;
  ASSERT_EQ(import_design(imp, out, err), ERR_OK) << err.str();
  check_flow(imp.prefix, GetParam());
}

// The large designs take minutes (UFM_ITC99_ALL=1 runs them too).
std::vector<std::string> itc_designs() {
  std::vector<std::string> d = {"b01", "b02", "b03", "b04", "b05", "b06", "b07",
                                "b08", "b09", "b10", "b11", "b12", "b13"};
  if (std::getenv("UFM_ITC99_ALL")) d.insert(d.end(), {"b14", "b15"});
  return d;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Designs, ItcWireProperty, testing::ValuesIn(itc_designs()),
                         [](const auto& info) { return info.param; });
// clang-format on

}  // namespace
