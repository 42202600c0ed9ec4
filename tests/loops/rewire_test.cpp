// The rewiring of C, I, II, V, the clock and RO with DELTA around a register
// inserted into the connection 40 -> 41.  The new register is 25 with the
// ports D 101, Q 102 and CLK 103.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "loops/cut_models.h"

namespace {

using namespace cutfx;

// Elements up to 24, ports up to 100, the connection 40 -> 41.
tuua base() {
  tuua u;
  u.E = {24};
  u.P = {40, 41, 100};
  u.C = {{40, 41}};
  u.WIDTH = {{40, 8}};
  return u;
}

class Rewire : public testing::Test {
 protected:
  // Cuts the loop 40, 41 and returns the markers of the rewiring.
  std::string cut_40_41() {
    std::string t = cut(u, cutlist({{40, 41}}), seeded(1));
    auto at = t.find("),I(");
    return at == std::string::npos ? t : t.substr(at + 2);
  }
  tuua u = base();
};

TEST_F(Rewire, ConnectionsOfTheCutPairOnly) {
  u.C = {{40, 41}, {41, 40}};
  cut_40_41();
  EXPECT_TRUE(
      u.C ==
      (tpairset{{40, 101}, {41, 101}, {41, 102}, {101, 40}, {101, 41}, {101, 101}, {102, 41}, {102, 102}, {103, 103}}));
}

// Pairs into port1 and out of it are copied to D; pairs of port2 are dropped.
TEST_F(Rewire, ConnectionsOfTheCutPorts) {
  u.C = {{40, 41}, {41, 40}, {7, 40}, {40, 8}, {9, 41}, {41, 10}, {11, 12}};
  cut_40_41();
  EXPECT_TRUE(u.C == (tpairset{{7, 40},
                               {7, 101},
                               {11, 12},
                               {40, 8},
                               {40, 101},
                               {41, 101},
                               {41, 102},
                               {101, 8},
                               {101, 40},
                               {101, 41},
                               {101, 101},
                               {102, 41},
                               {102, 102},
                               {103, 103}}));
}

TEST_F(Rewire, RelationI) {
  struct tcase {
    tpairset before, after;
  } cases[] = {
      {{}, {{101, 101}, {102, 102}}},
      {{{41, 40}},
       {{41, 40}, {41, 101}, {41, 102}, {101, 40}, {101, 101}, {101, 102}, {102, 40}, {102, 101}, {102, 102}}},
      {{{5, 40}, {41, 6}, {7, 8}},
       {{5, 40}, {5, 101}, {5, 102}, {7, 8}, {41, 6}, {101, 6}, {101, 101}, {102, 6}, {102, 102}}},
  };
  for (const tcase& c : cases) {
    u = base();
    u.I = c.before;
    std::string markers = cut_40_41();
    EXPECT_EQ(markers.substr(0, 10), "I(),II(),V");
    EXPECT_TRUE(u.I == c.after);
  }
}

// II gains the derived pairs only, no pairs of a port with itself.
TEST_F(Rewire, RelationII) {
  u.II = {{5, 40}, {41, 6}};
  cut_40_41();
  EXPECT_TRUE(u.II == (tpairset{{5, 40}, {5, 101}, {5, 102}, {41, 6}, {101, 6}, {102, 6}}));
}

// Ports outside P (the unit's own) can carry numbers above the new ports:
// the pairs derived from derived pairs are still all there.
TEST(RewireRelations, CutBetweenPortsNumberedAboveTheNewOnes) {
  tuua u = base();
  u.C = {{140, 141}};
  u.I = {{141, 140}};
  u.II = {{141, 140}};
  cut(u, cutlist({{140, 141}}), seeded(1));
  const tpairset derived{{101, 101}, {101, 102}, {101, 140}, {102, 101}, {102, 102},
                         {102, 140}, {141, 101}, {141, 102}, {141, 140}};
  EXPECT_TRUE(u.I == derived);
  EXPECT_TRUE(u.II == derived);
}

TEST(RewireNodes, Port2MovesToANewNode) {
  struct tcase {
    tidsetmap before;
    std::string marker;
    tidsetmap after;  // without the clock's node
  } cases[] = {
      {{{17, {41, 50}}, {29, {60}}}, "V(17,30),", {{17, {50, 101}}, {29, {60}}, {30, {41, 102}}}},
      {{{12, {41}}, {17, {41, 50}}}, "V(12,18),", {{12, {101}}, {17, {41, 50}}, {18, {41, 102}}}},
      // on no node: no node 0 appears
      {{{29, {60}}}, "V(0,30),", {{29, {60}}, {30, {41, 102}}}},
      {{}, "V(0,1),", {{1, {41, 102}}}},
  };
  for (const tcase& c : cases) {
    tuua u = base();
    u.V = c.before;
    std::string t = cut(u, cutlist({{40, 41}}), seeded(1));
    EXPECT_NE(t.find("),II()," + c.marker + "C/V-clk(),"), std::string::npos) << t;
    // the clock port 103 lies on no node: it gets the next node of its own
    tidsetmap want = c.after;
    want[want.rbegin()->first + 1] = {103};
    EXPECT_EQ(u.V, want);
  }
}

TEST_F(Rewire, ClockJoinsTheNodeOfTheFirstClockPort) {
  u.CI = {3, 5, 9, 11};
  u.GN = {{5, "cLoCk"}, {9, "ck"}, {12, "clk"}};
  u.V = {{60, {5, 70}}, {61, {9}}};
  cut_40_41();
  EXPECT_EQ(u.V.at(60), (telset{5, 70, 103}));
  for (tid q : {5, 70, 103}) {
    EXPECT_TRUE(u.C.contains({103, q}));
    EXPECT_TRUE(u.C.contains({q, 103}));
  }
  EXPECT_FALSE(u.C.contains({103, 9}));
  // the walk to port 5 names port 3, not port 11
  EXPECT_EQ(u.GN, (tgnames{{3, ""}, {5, "cLoCk"}, {9, "ck"}, {12, "clk"}, {101, "D"}, {102, "Q"}, {103, "CLK"}}));
}

TEST_F(Rewire, ClockNamesAreWholeWords) {
  u.CI = {5, 6, 7};
  u.GN = {{5, "clocks"}, {6, "c"}, {7, "CK"}};
  u.V = {{60, {5}}, {61, {6}}, {62, {7}}};
  cut_40_41();
  EXPECT_EQ(u.V.at(62), (telset{7, 103}));
}

// A clock port on no node: CLK gets a node of its own, the next key.
TEST_F(Rewire, ClockPortOnNoNode) {
  u.CI = {5};
  u.GN = {{5, "clk"}};
  u.V = {{60, {41}}};
  std::string markers = cut_40_41();
  EXPECT_NE(markers.find("V(60,61),C/V-clk(),"), std::string::npos);
  EXPECT_EQ(u.V, (tidsetmap{{60, {101}}, {61, {41, 102}}, {62, {103}}}));
  EXPECT_TRUE(u.C.contains({103, 103}));
  EXPECT_FALSE(u.C.contains({103, 5}));
}

// Without a named clock the first CLK port is the clock of every later one.
TEST(RewireClock, LaterRegistersJoinTheFirstClock) {
  tuua u = chain(6);  // ports 1..6; new ports from 7
  std::string t = cut(u, cutlist({{1, 2}, {3, 4}}), seeded(1));
  ASSERT_NE(t.find("R3(10,11,12)-Br.conn.(3,4) set E"), std::string::npos) << t;
  EXPECT_EQ(u.V, (tidsetmap{{1, {2, 8}}, {2, {9, 12}}, {3, {4, 11}}}));
  EXPECT_TRUE(u.C.contains({12, 9}));
  EXPECT_TRUE(u.C.contains({9, 12}));
  EXPECT_TRUE(u.C.contains({12, 12}));
}

TEST_F(Rewire, PathsAndDistances) {
  auto path = [&](tpair k, const tsequence& s) { u.RO.insert({k, s}); };
  path({30, 40}, {30, 40});
  path({30, 50}, {30, 41, 45, 41, 50});  // passes port2 twice
  path({30, 50}, {30, 41, 50});          // a second changed path of the key
  path({40, 41}, {40, 41});
  path({41, 40}, {41, 40});
  path({41, 50}, {41, 50});
  path({60, 61}, {60, 61});
  path({102, 50}, {99});
  u.DELTA = {{{30, 40}, 2}, {{30, 50}, 5}, {{40, 41}, 1}, {{41, 40}, 1}, {{41, 50}, 3}, {{102, 50}, 9}};
  EXPECT_NE(cut_40_41().find("RO/DELTA(),\n"), std::string::npos);

  tro want;
  for (auto& [k, s] : std::initializer_list<std::pair<tpair, tsequence>>{
           {{30, 40}, {30, 40}},
           {{30, 50}, {30, 101, 102, 41, 45, 101, 102, 41, 50}},
           {{30, 50}, {30, 101, 102, 41, 50}},
           {{30, 101}, {30, 40, 101}},
           {{30, 102}, {30, 40, 101, 102}},
           {{40, 41}, {40, 101, 102, 41}},
           {{41, 50}, {101, 102, 41, 50}},
           {{60, 61}, {60, 61}},
           {{101, 40}, {101, 40}},
           {{101, 50}, {101, 102, 41, 50}},
           {{102, 41}, {101, 40, 102, 41}},
           {{102, 50}, {99}},
           {{102, 50}, {102, 41, 50}},
       }) {
    want.insert({k, s});
  }
  EXPECT_TRUE(u.RO == want) << text(u);
  EXPECT_TRUE(u.DELTA == (tdelta{{{30, 40}, 2},
                                 {{30, 50}, 7},
                                 {{30, 101}, 2},
                                 {{30, 102}, 3},
                                 {{40, 41}, 2},
                                 {{41, 40}, 1},
                                 {{41, 50}, 4},
                                 {{101, 50}, 4},
                                 {{102, 50}, 9}}))
      << text(u);
}

// "No path" stays "no path" where a path grows by one step.
TEST_F(Rewire, NoPathStaysNoPath) {
  u.RO.insert({tpair{30, 40}, {30, 40}});
  u.RO.insert({tpair{40, 41}, {40, 41}});
  u.RO.insert({tpair{41, 50}, {41, 50}});
  u.DELTA = {{{30, 40}, kNoPath}, {{40, 41}, kNoPath}, {{41, 50}, kNoPath - 1}};
  cut_40_41();
  EXPECT_TRUE(u.DELTA == (tdelta{{{30, 40}, kNoPath},
                                 {{30, 101}, kNoPath},
                                 {{30, 102}, kNoPath},
                                 {{40, 41}, kNoPath},
                                 {{41, 50}, kNoPath},
                                 {{101, 50}, kNoPath},
                                 {{102, 50}, kNoPath - 1}}))
      << text(u);
}

// A cut at a port that a hundred thousand paths pass: every path's DELTA
// one step longer, once per path of its key (keys of one, two and three
// paths), "no path" staying so, however the increments are shared out, with
// DELTA's entries in its base (reached by place) and in its overlay
// (searched by key).
TEST(RewireDistances, ManyPathsThroughTheCutPort) {
  for (bool overlay : {false, true}) {
    tuua u = base();
    tdelta want;
    std::vector<std::pair<tpair, std::int32_t>> delta;
    for (int i = 0; i < 100000; ++i) {
      const tpair k{200 + i / 3, 60000 + i % 3};
      const int paths = 1 + i % 3;
      const std::int32_t d = i % 7 == 3 ? kNoPath : i % 50;
      for (int p = 0; p < paths; ++p) u.RO.insert({k, {k.f, 41, k.s}});
      delta.push_back({k, d});
      want.insert({k, d == kNoPath ? d : d + paths});
    }
    if (overlay) std::reverse(delta.begin(), delta.end());
    for (const auto& [k, d] : delta) u.DELTA.insert({k, d});
    ASSERT_EQ(u.DELTA.overlay_entries() > 0, overlay);
    cut(u, cutlist({{40, 41}}), seeded(1));
    for (const auto& [k, d] : want) {
      auto it = u.DELTA.find(k);
      ASSERT_TRUE(it != u.DELTA.end() && it->second == d) << k.f << "," << k.s << (overlay ? " in the overlay" : "");
    }
  }
}

}  // namespace
