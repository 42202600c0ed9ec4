// From a design to a loop-free model: import, analysis and loop cutting on
// the project's own designs, with results that can be checked by hand.
#include <gtest/gtest.h>

#include <sstream>

#include "commands/pipeline.h"
#include "frontend/import_design.h"
#include "frontend_fixture.h"
#include "loops/run.h"

namespace {

using namespace frontend_test;

struct tflow {
  std::string design;  // a checked-in netlist, so that Yosys is not needed
  std::string reg;     // the type of the one register
  bool scanned;        // whether the analysis chooses it for scan
};

class DesignFlow : public testing::TestWithParam<tflow> {};

// Both designs hold one register whose output comes back to its input
// through the adder: one register loop, cut by one inserted register.  The
// counter's register is reached from no unit input (the adder's other
// operand is the constant 1), so it is chosen for scan; the accumulator's
// is loaded from d through the adder (whose other operand can be 0) and
// read at lo and hi, so it needs no scan.
TEST_P(DesignFlow, OneLoopCutAndScanWhereNeeded) {
  const tflow& f = GetParam();
  const std::string prefix = scratch(f.design);
  timport_options imp;
  imp.design = design(f.design + ".json");
  imp.prefix = prefix;
  std::ostringstream out, err;
  ASSERT_EQ(import_design(imp, out, err), ERR_OK) << err.str();

  truua u;
  tanalyse_options opt;
  opt.prefix = prefix;
  opt.output = prefix + ".ufm";
  ASSERT_EQ(run_analyse(u, opt, out, err), ERR_OK) << out.str() << err.str();
  ASSERT_EQ(u.R.size(), 1u);
  const tid reg = *u.R.begin();
  EXPECT_EQ(u.ELT[reg], f.reg);
  EXPECT_EQ(u.SCAN, f.scanned ? telset{reg} : telset{}) << out.str();

  tuua cut;
  std::ostringstream run;
  ASSERT_EQ(kovrin_run(cut, opt.output, run, [] { return 0u; }), 0) << run.str();
  const std::string t = run.str();
  EXPECT_NE(t.find("# of nonbreakable loops: 1/1\n"), std::string::npos) << t;
  std::size_t cuts = 0;
  for (std::size_t at = 0; (at = t.find("RO/DELTA(),", at)) != std::string::npos; ++at) ++cuts;
  EXPECT_EQ(cuts, 1u) << t;
  EXPECT_EQ(cut.R.size(), 2u);

  // The loop-free model loads, and a second run finds the loop interrupted.
  tuua again;
  std::ostringstream run2;
  ASSERT_EQ(kovrin_run(again, prefix + "_noloop.ufm", run2, [] { return 0u; }), 0) << run2.str();
  EXPECT_NE(run2.str().find("# of nonbreakable loops: 0/1\n"), std::string::npos) << run2.str();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Designs, DesignFlow,
                         testing::Values(tflow{"counter", "$adff", true}, tflow{"accu", "$dffe", false}),
                         [](const auto& info) { return info.param.design; });
// clang-format on

}  // namespace
