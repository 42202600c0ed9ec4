/*
 * Checks the register-loop scan on small hand-built models, where the expected transcript, counts
 * and cut list can be worked out by eye. The table cases add RO paths to one base model, run the
 * scan and compare its results with the written ones, then run the plain reference scan on a copy
 * and compare the transcripts. The single tests after the table cover what it does not: models
 * without registers, changes the scan makes to PSI, a cut list that is not empty at the start, and
 * ports with several owners or none.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "loops/scan_fixture.h"
#include "loops/scan_reference.h"

namespace {

using tentries = std::vector<std::pair<tpair, tsequence>>;

// Register 7 (D 30, Q 31, bidirectional 33), cell 12 (40 -> 41), register 8
// (50 -> 51); port 99 belongs to no element.
tuua base_model() {
  // Port 33 is given as input and as output, so it can begin a loop or end one.
  tuua u;
  scanfx::element(u, 7, {30, 33}, {31, 33}, true);
  scanfx::element(u, 8, {50}, {51}, true);
  scanfx::element(u, 12, {40}, {41});
  return u;
}

std::string header() { return "Scanning circuit for loops...\n"; }

// One set of RO paths with everything the scan should make of it.
struct tcase {
  const char* name;
  // Inserted in this order, which matters for paths with equal keys.
  tentries ro;
  std::string lines;  // the loop lines between the header and "done."
  // Printed loops over all closing paths: "1/2" is one printed and one broken by another register.
  const char* counts;
  tentries cut;
};

// Lets gtest show the case by its name in failure messages.
void PrintTo(const tcase& c, std::ostream* os) { *os << c.name; }

class RegisterScan : public testing::TestWithParam<tcase> {};

TEST_P(RegisterScan, PrintsAndCutsTheLoopsOfTheRegister) {
  const tcase& c = GetParam();
  tuua u = base_model();
  for (const auto& e : c.ro) u.RO.insert(e);
  // Copied before the scan, which takes the model by reference and may add to PSI; both scans so
  // start from the same state.
  tuua ref = u;
  tro cut, refcut;
  const std::string got = scanfx::register_scan(u, cut);
  EXPECT_EQ(got, header() + c.lines + "done.\n# of nonbreakable loops: " + c.counts + "\n");
  // Compared as vectors, so the order of paths with equal keys counts too.
  EXPECT_EQ(tentries(cut.begin(), cut.end()), c.cut);

  std::ostringstream refout;
  reference::scan_register_loops(ref, refcut, refout);
  EXPECT_EQ(refout.str(), got);
}

// From output 31 to input 30 of register 7, the plainest pair of ends for a loop.
const tpair k3130{31, 30};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterScan,
    testing::Values(
        tcase{"OutputBackToInput", {{k3130, {31, 40, 41, 30}}}, "R7 -> RO>(31,30):31,40,41,30;\n", "1/1",
              {{k3130, {31, 40, 41, 30}}}},
        tcase{"DirectConnection", {{k3130, {31, 30}}}, "R7 -> RO>(31,30):31,30;\n", "1/1", {{k3130, {31, 30}}}},
        tcase{"SamePortAtBothEnds", {{{33, 33}, {33, 40, 41, 33}}}, "", "0/0", {}},
        tcase{"InputToOutputIsNoLoop", {{{30, 31}, {30, 40, 41, 31}}}, "", "0/0", {}},
        tcase{"InputToInputIsNoLoop", {{{30, 33}, {30, 40, 41, 33}}}, "", "0/0", {}},
        tcase{"OutputToOutputIsNoLoop", {{{33, 31}, {33, 40, 41, 31}}}, "", "0/0", {}},
        tcase{"PathsBetweenOtherPortsIgnored", {{{40, 41}, {40, 41}}, {{41, 40}, {41, 99, 40}}}, "", "0/0", {}},
        tcase{"AnotherRegisterBreaksTheLoop", {{k3130, {31, 50, 51, 30}}}, "", "0/1", {}},
        tcase{"BrokenLoopCountedBesideAPrintedOne",
              {{k3130, {31, 51, 30}}, {k3130, {31, 40, 30}}},
              "R7 -> RO>(31,30):31,40,30;\n",
              "1/2",
              {{k3130, {31, 40, 30}}}},
        tcase{"OwnPortsInsideThePathAllowed",
              {{k3130, {31, 33, 40, 33, 30}}},
              "R7 -> RO>(31,30):31,33,40,33,30;\n",
              "1/1",
              {{k3130, {31, 33, 40, 33, 30}}}},
        tcase{"UnownedPortIsNoRegisterPort", {{k3130, {31, 99, 30}}}, "R7 -> RO>(31,30):31,99,30;\n", "1/1",
              {{k3130, {31, 99, 30}}}},
        tcase{"BidirectionalPortAtEitherEnd",
              {{{31, 33}, {31, 40, 33}}, {{33, 30}, {33, 41, 30}}},
              "R7 -> RO>(31,33):31,40,33;\nR7 -> RO>(33,30):33,41,30;\n",
              "2/2",
              {{{31, 33}, {31, 40, 33}}, {{33, 30}, {33, 41, 30}}}},
        tcase{"EqualKeysKeepRoOrder",
              {{k3130, {31, 41, 30}}, {k3130, {31, 40, 30}}, {k3130, {31, 41, 30}}},
              "R7 -> RO>(31,30):31,41,30;\nR7 -> RO>(31,30):31,40,30;\nR7 -> RO>(31,30):31,41,30;\n",
              "3/3",
              {{k3130, {31, 41, 30}}, {k3130, {31, 40, 30}}, {k3130, {31, 41, 30}}}},
        tcase{"DegenerateSequences",
              {{k3130, {}}, {k3130, {51}}},
              "R7 -> RO>(31,30):;\n",
              "1/2",
              {{k3130, {}}}}),
    [](const testing::TestParamInfo<tcase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(RegisterScanModel, NoRegistersGivesZeroCounts) {
  tuua u;
  scanfx::element(u, 12, {40}, {41});
  // A path exists, but with R empty there is no register it could close on.
  scanfx::path(u, {41, 40});
  tro cut;
  EXPECT_EQ(scanfx::register_scan(u, cut), header() + "done.\n# of nonbreakable loops: 0/0\n");
  EXPECT_TRUE(cut.empty());
}

TEST(RegisterScanModel, RegisterWithoutPortsGainsAnEmptyPsiEntry) {
  tuua u = base_model();
  u.R.insert(9);
  scanfx::path(u, {31, 40, 30});
  tuua expected = u;
  // The bare subscript inserts the empty entry. Comparing whole models then also shows that the
  // scan changed nothing else.
  expected.PSI[9];
  tro cut;
  scanfx::register_scan(u, cut);
  EXPECT_EQ(u, expected);
}

TEST(RegisterScanModel, AppendsAfterEntriesAlreadyOnTheCutList) {
  tuua u = base_model();
  scanfx::path(u, {31, 40, 30});
  tro cut;
  // The scan inserts without looking for an equal path, so this one ends up on the list twice.
  cut.insert({k3130, {31, 40, 30}});
  scanfx::register_scan(u, cut);
  EXPECT_EQ(tentries(cut.begin(), cut.end()), (tentries{{k3130, {31, 40, 30}}, {k3130, {31, 40, 30}}}));
}

// The owner of a port is the smallest element holding it; a port no element
// holds is owned by 0, a register only when 0 is in R.
TEST(RegisterScanModel, RegisterPortsFollowTheFirstOwner) {
  struct towner {
    const char* name;
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*setup)(tuua&);
    const char* counts;
  };
  // Port 40 belongs to cell 12. Register 5 comes before 12 and takes the port over, so the loop is
  // broken; register 20 comes after it, the owner stays 12 and the loop is printed. In the last
  // case port 99 has owner 0, which counts as a register once 0 is in R.
  const towner cases[] = {
      {"shared with a smaller register",
       [](tuua& u) {
         u.PSI[5] = {40};
         u.R.insert(5);
       },
       "0/1"},
      {"shared with a greater register",
       [](tuua& u) {
         u.PSI[20] = {40};
         u.R.insert(20);
       },
       "1/1"},
      {"unowned port with 0 in R", [](tuua& u) { u.R.insert(0); }, "0/1"},
  };
  for (const towner& c : cases) {
    SCOPED_TRACE(c.name);
    tuua u = base_model();
    // One path through both 40 and 99 serves all the cases; the setup alone decides whether a
    // register lies on it.
    scanfx::path(u, {31, 40, 99, 30});
    c.setup(u);
    tuua ref = u;
    tro cut, refcut;
    const std::string got = scanfx::register_scan(u, cut);
    // Only the totals are written out here; the loop lines are checked through the reference
    // transcript below.
    EXPECT_NE(got.find(std::string("# of nonbreakable loops: ") + c.counts + "\n"), std::string::npos) << got;
    std::ostringstream refout;
    reference::scan_register_loops(ref, refcut, refout);
    EXPECT_EQ(refout.str(), got);
  }
}

}  // namespace
