// What each scan answer is: the flip-flops a choice holds, whether a choice
// breaks every feedback cycle, and the summary of `ufm analyse` naming the
// choice by scores and the fewest registers side by side.
#include "graph/scan_answers.h"

#include <gtest/gtest.h>

#include <sstream>

#include "commands/pipeline.h"
#include "graph/register_units.h"

namespace {

using namespace register_units;

// register_units::unit() with widths: Q of 1 is 8 bits, of 2 3 bits, of 4
// one bit; register 5 has a second output of 7 bits beside its Q of 5, and
// the inputs are wider still, which the count must not take.
tuua wide_unit() {
  tuua u = unit();
  u.WIDTH = {{12, 8}, {22, 3}, {42, 1}, {52, 5}, {11, 16}, {21, 16}, {41, 16}, {51, 16}};
  u.OUTP.insert(54);
  u.PSI[5].insert(54);
  u.P.insert(54);
  u.WIDTH[54] = 7;
  return u;
}

TEST(ScanAnswers, FlipFlopsAreTheWidestOutputsOfTheChosenRegisters) {
  const tuua u = wide_unit();
  EXPECT_EQ(register_width(u, 1), 8);
  EXPECT_EQ(register_width(u, 5), 7);
  EXPECT_EQ(register_width(u, 3), 0);  // the gate: no width recorded for its output
  EXPECT_EQ(register_width(u, 99), 0);
  // Self-loops kept: one of the cycle 1 <-> 2 goes; broken: 4 as well.
  const tfewest_scan keep = fewest_scan(u, true, 0);
  EXPECT_EQ(keep.chosen, telset{2});
  EXPECT_EQ(flip_flops_line(u, keep), "flip-flops: 3 of 19");  // register 2
  const tfewest_scan brk = fewest_scan(u, false, 0);
  EXPECT_EQ(brk.chosen, (telset{2, 4}));
  EXPECT_EQ(flip_flops_line(u, brk), "flip-flops: 4 of 19");  // registers 2 and 4
  EXPECT_EQ(flip_flops(u, {1, 2, 4, 5}), 19u);
}

TEST(ScanAnswers, BreaksEveryCycleBetweenDifferentRegisters) {
  const tuua u = unit();
  const tregister_graph g = register_graph(u);
  const std::pair<telset, bool> cases[] = {
      {{}, false},     // 1 <-> 2
      {{4}, false},    // a self-loop is no cycle to break, 1 <-> 2 stays
      {{1}, true},     // 4's self-loop stays
      {{2, 5}, true},  // 5 is on no cycle
  };
  for (const auto& [chosen, broken] : cases) {
    EXPECT_EQ(breaks_every_cycle(g, chosen), broken) << chosen.size();
  }
}

TEST(ScanAnswers, LargeUnitIsNotSearchedAndSaysSo) {
  tuua u;
  for (tid r = 1; r <= static_cast<tid>(kBesideRegisters) + 1; ++r) element(u, r, {r * 10 + 1}, {r * 10 + 2}, {}, true);
  const tfewest_beside b = fewest_beside(u);
  EXPECT_FALSE(b.searched);
  EXPECT_EQ(beside_words(u, b), "not sought on a register graph of 2001 registers (above 2000); ufm scan finds them");
}

// The summary after stage scan: the existing line unchanged, then what the
// registers are; beside a choice by scores the fewest registers, with their
// flip-flops, and whether the choice leaves feedback cycles.
TEST(ScanAnswers, SummaryNamesBothAnswers) {
  const std::size_t scan_stage = analyse_stages().size() - 1;
  struct tcase {
    const char* scan;
    telset chosen;
    std::vector<std::string> lines, absent;
  };
  const tcase cases[] = {
      {"score",
       {4},
       {"  scan registers: 4\n",
        "    by scores (controllable test registers load the registers feeding logic, observable ones read those "
        "reading it): flip-flops: 1 of 19; feedback cycles left\n",
        "    fewest that break every feedback cycle (ufm scan): 1 of 4 (optimal), flip-flops: "},
       {"--scan fewest"}},
      {"score", {1, 4}, {"  scan registers: 1 4\n", "flip-flops: 9 of 19; every feedback cycle broken\n"}, {}},
      {"fewest",
       {2},
       {"  scan registers: 2\n",
        "    fewest that break every feedback cycle (--scan fewest, the answer of ufm scan): 1 of 4 (optimal), "
        "flip-flops: 3 of 19\n"},
       {"by scores", "(ufm scan):"}},
  };
  for (const tcase& c : cases) {
    truua u;
    static_cast<tuua&>(u) = wide_unit();
    u.name = "unit";
    u.SCAN = c.chosen;
    std::ostringstream out;
    print_summary(u, scan_stage, out, {}, c.scan);
    for (const std::string& line : c.lines) EXPECT_NE(out.str().find(line), std::string::npos) << line << out.str();
    for (const std::string& text : c.absent) EXPECT_EQ(out.str().find(text), std::string::npos) << text << out.str();
  }
}

}  // namespace
