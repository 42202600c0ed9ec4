#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "loops/scan_fixture.h"
#include "loops/scan_reference.h"

namespace {

using scanfx::element;
using scanfx::path;
using tentries = std::vector<std::pair<tpair, tsequence>>;

// Register 7 (D 30, Q 31), cells 12 (40 -> 41) and 13 (50 -> 51), register 8
// (60 -> 61); port 39 belongs to no element.
tuua base_model() {
  tuua u;
  element(u, 7, {30}, {31}, true);
  element(u, 8, {60}, {61}, true);
  element(u, 12, {40}, {41});
  element(u, 13, {50}, {51});
  return u;
}

struct tcase {
  const char* name;
  void (*build)(tuua&);
  tentries cut;        // the cut list before the scan
  std::string output;  // everything after the header line
};

void PrintTo(const tcase& c, std::ostream* os) { *os << c.name; }

class VirtualScan : public testing::TestWithParam<tcase> {};

TEST_P(VirtualScan, Transcript) {
  const tcase& c = GetParam();
  tuua u = base_model();
  c.build(u);
  tuua ref = u;
  tro cut(c.cut.begin(), c.cut.end()), refcut = cut;
  const std::string got = scanfx::virtual_scan(u, cut);
  EXPECT_EQ(got, "Scanning circuit for virtual loops...\n" + c.output);

  std::ostringstream refout;
  reference::scan_virtual_loops(ref, refcut, refout);
  EXPECT_EQ(refout.str(), got);
  EXPECT_EQ(refcut, cut);
  EXPECT_EQ(ref, u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, VirtualScan,
    testing::Values(
        // 7 reaches 12 with the chain 31,40; 12 closes forward over 13's ports.
        // Going back over 31,40 reaches 31, which is no input: counted only.
        tcase{"ChainThroughOneCell",
              [](tuua& u) {
                path(u, {31, 40});
                path(u, {41, 50, 51, 30});
              },
              {},
              "R7 E12 -> RO>(31,30):31,40,41,50,51,30;\n"
              "done.\n# of nonbreakable virtual loops: 1/2\n"
              "LC(31,30/31,40,41,50,51,30)\n"},
        tcase{"OnlyOtherRegistersReached",
              [](tuua& u) {
                path(u, {31, 60});
                path(u, {61, 30});
              },
              {},
              "done.\n# of nonbreakable virtual loops: 0/0\n"},
        // The two-port path is skipped; the longer one is recorded from the
        // register itself, and walked backward it starts at its own last port.
        tcase{"DirectPathFromTheRegister",
              [](tuua& u) {
                path(u, {31, 30});
                path(u, {31, 40, 41, 30});
              },
              {},
              "R7 E7 -> RO>(31,30):31,40,41,30;\n"
              "done.\n# of nonbreakable virtual loops: 1/2\n"
              "LC(31,30/31,40,41,30)\n"},
        tcase{"LoopFoundAgainMovesBehindItsKey",
              [](tuua& u) { path(u, {31, 40, 41, 30}); },
              {{{31, 30}, {31, 40, 41, 30}}, {{31, 30}, {31, 40, 41, 30}}, {{31, 30}, {31, 30}}, {{1, 2}, {1, 2}}},
              "R7 E7 -> RO>(31,30):31,40,41,30;\n"
              "done.\n# of nonbreakable virtual loops: 1/2\n"
              "LC(1,2/1,2)\nLC(31,30/31,40,41,30)\nLC(31,30/31,30)\nLC(31,30/31,40,41,30)\n"},
        tcase{"LeavesThroughThePortItCameIn",
              [](tuua& u) {
                path(u, {31, 40});
                path(u, {40, 41, 50, 30});
              },
              {},
              "done.\n# of nonbreakable virtual loops: 0/2\n"},
        tcase{"OddChainBackAtTheRegister",
              [](tuua& u) {
                path(u, {31, 40});
                path(u, {41, 50, 30});
              },
              {},
              "done.\n# of nonbreakable virtual loops: 0/2\n"},
        tcase{"PathThroughARegisterPortBeforeItsEnd",
              [](tuua& u) {
                path(u, {31, 40});
                path(u, {41, 31, 50, 30});
              },
              {},
              "done.\n# of nonbreakable virtual loops: 0/1\n"},
        // 13 gets its chain 30,51 from the register's own backward step, so
        // the chain closing from 13 starts at the input 30: not recorded.
        tcase{"FirstEvenChainIsKept",
              [](tuua& u) {
                path(u, {31, 40});
                path(u, {41, 50});
                path(u, {51, 30});
              },
              {},
              "done.\n# of nonbreakable virtual loops: 0/2\n"},
        // 11 holds 51 before 13 does, so the register's backward step over
        // 51,30 gives 11 a chain, and 13 keeps the one it gets through 12.
        tcase{"ChainThroughTwoCells",
              [](tuua& u) {
                element(u, 11, {}, {51});
                path(u, {31, 40});
                path(u, {41, 50});
                path(u, {51, 30});
              },
              {},
              "R7 E13 -> RO>(31,30):31,40,41,50,51,30;\n"
              "done.\n# of nonbreakable virtual loops: 1/3\n"
              "LC(31,30/31,40,41,50,51,30)\n"},
        // 12 is reached only over the odd path 31,39,40 (its port 41 belongs
        // first to 11), so it closes from its own port 41.
        tcase{"CellReachedOnlyByOddChains",
              [](tuua& u) {
                element(u, 11, {}, {41});
                path(u, {31, 39, 40});
                path(u, {41, 30});
              },
              {},
              "R7 E12 -> RO>(41,30):41,30;\n"
              "done.\n# of nonbreakable virtual loops: 1/3\n"
              "LC(41,30/41,30)\n"},
        tcase{"EmptyAndOnePortSequences",
              [](tuua& u) {
                u.RO.insert({tpair{31, 30}, tsequence{}});
                u.RO.insert({tpair{31, 40}, tsequence{31}});
              },
              {},
              "R7 E7 -> RO>(31,30):;\n"
              "done.\n# of nonbreakable virtual loops: 1/3\n"
              "LC(31,30/)\n"},
        tcase{"RegisterWithoutPorts",
              [](tuua& u) {
                u.R.insert(9);
                path(u, {41, 30});
              },
              {},
              "done.\n# of nonbreakable virtual loops: 0/1\n"}),
    [](const testing::TestParamInfo<tcase>& info) { return std::string(info.param.name); });
// clang-format on

// Register 3 (Q 10, D 19) reaches 12 with the chain 10,40; the path 19..41
// walked backward from 12 closes the loop.
TEST(VirtualScanModel, BackwardChainIsRecordedWithItsMarker) {
  tuua u;
  element(u, 3, {19}, {10}, true);
  element(u, 12, {40}, {41});
  element(u, 13, {50}, {51});
  path(u, {10, 40});
  path(u, {19, 50, 51, 41});
  tro cut;
  EXPECT_EQ(scanfx::virtual_scan(u, cut),
            "Scanning circuit for virtual loops...\n"
            "R3 E12 -> revRO>(10,19):10,40,41,51,50,19;\n"
            "done.\n# of nonbreakable virtual loops: 1/2\n"
            "LC(10,19/10,40,41,51,50,19)\n");
}

TEST(VirtualScanModel, RegisterWithoutPortsGainsAnEmptyPsiEntry) {
  tuua u = base_model();
  u.R.insert(9);
  path(u, {31, 40, 41, 30});
  tuua expected = u;
  expected.PSI[9];
  tro cut;
  scanfx::virtual_scan(u, cut);
  EXPECT_EQ(u, expected);
}

// Both scans as the run calls them: the direct loop of the first scan is
// found again by the second and stays on the cut list once.
TEST(VirtualScanModel, AfterTheRegisterScan) {
  tuua u = base_model();
  path(u, {31, 30});
  path(u, {31, 40, 41, 30});
  tro cut;
  std::ostringstream out;
  scan_register_loops(u, cut, out);
  scan_virtual_loops(u, cut, out);
  EXPECT_EQ(out.str(),
            "Scanning circuit for loops...\n"
            "R7 -> RO>(31,30):31,30;\n"
            "R7 -> RO>(31,30):31,40,41,30;\n"
            "done.\n# of nonbreakable loops: 2/2\n"
            "Scanning circuit for virtual loops...\n"
            "R7 E7 -> RO>(31,30):31,40,41,30;\n"
            "done.\n# of nonbreakable virtual loops: 1/2\n"
            "LC(31,30/31,30)\n"
            "LC(31,30/31,40,41,30)\n");
}

}  // namespace
