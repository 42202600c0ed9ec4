// The cutting loop: choice of the cut connection, the progress lines, the
// identifiers and the attributes of each new register.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loops/cut_models.h"

namespace {

using namespace cutfx;

const std::string kHead = "Preparing new register and his ports... \n";

// Elements up to 24, ports up to 100; the connection 40 -> 41 of width 8,
// port 41 on node 17, nodes up to 29.
tuua example() {
  tuua u;
  u.E = {3, 24};
  u.P = {40, 41, 100};
  u.C = {{40, 41}};
  u.WIDTH = {{40, 8}};
  u.V = {{17, {41, 50}}, {29, {60}}};
  return u;
}

TEST(CutProgress, ExampleLine) {
  tuua u = example();
  EXPECT_EQ(cut(u, cutlist({{40, 41}}), seeded(1)),
            kHead +
                "R25(101,102,103)-Br.conn.(40,41) set E(25), set R(25), ELN(Rx1),ELT(xdff),INP(101),OUTP(102),"
                "CI(103),MI(101,102),GN(101-D,102-Q,103-CLK),WIDTH(8),PSI(25),P(101,102,103),M(101,102),"
                "C(40,101;41,102),I(),II(),V(17,30),C/V-clk(),RO/DELTA(),\n");
}

TEST(CutProgress, EmptyCutListPrintsOnlyTheHeading) {
  tuua u = example();
  const tuua before = u;
  EXPECT_EQ(cut(u, {}, seeded(1)), kHead);
  EXPECT_TRUE(u == before);
}

// A loop whose chosen pair is not a connection, or that has no pair at all,
// changes nothing and leaves its identifiers to the next loop.
TEST(CutProgress, FailedCutsChangeNothing) {
  struct tcase {
    tsequence loop;
    std::string line;
  } cases[] = {
      {{41, 40}, "R25(101,102,103)-Br.conn.(41,40) connection error, cannot be break here!!\n"},
      {{40}, "R25(101,102,103)-connection error, cannot be break here!!\n"},
      {{}, "R25(101,102,103)-connection error, cannot be break here!!\n"},
  };
  for (const tcase& c : cases) {
    tuua u = example();
    const tuua before = u;
    tro list;
    list.insert({tpair{1, 1}, c.loop});
    EXPECT_EQ(cut(u, list, seeded(1)), kHead + c.line);
    EXPECT_TRUE(u == before);
  }
}

TEST(CutIndex, ByLoopLengthAndDraw) {
  struct tcase {
    tid n;
    unsigned draw;
    tid port1;  // the cut is (port1, port1 + 1); the loop is 1..n
  } cases[] = {
      {2, 0, 1},
      {2, 7, 1},
      {3, 5, 1},
      {4, 0, 1},
      {4, 1, 3},
      {4, 6, 1},
      {5, 3, 3},
      {6, 0, 3},
      {6, 9, 3},
      {7, 4, 3},
      {8, 0, 3},
      {8, 1, 5},
      {9, 3, 5},
      {10, 2, 7},
      {11, 5, 7},
      {20, 7, 17},
      {4, 4294967295u, 3},
      {8, 4294967295u, 5},
      {10, 4294967295u, 3},
  };
  for (const tcase& c : cases) {
    tuua u = chain(c.n);
    tsequence loop;
    for (tid p = 1; p <= c.n; ++p) loop.push_back(p);
    std::string t = cut(u, cutlist({loop}), tdraws{{c.draw}}.source());
    std::string want = "Br.conn.(" + std::to_string(c.port1) + "," + std::to_string(c.port1 + 1) + ") set E";
    EXPECT_NE(t.find(want), std::string::npos) << "n " << c.n << " draw " << c.draw << "\n" << t;
  }
}

// One draw per loop of two or more ports, whether or not the cut is made and
// even when there is one choice only; none for shorter loops.
TEST(CutIndex, OneDrawPerLoopWithAConnection) {
  tuua u = chain(12);
  tdraws draws{{0, 0, 0, 0, 0}};
  tro list = cutlist({{1, 2}, {5}, {3, 4, 5, 6, 7, 8}, {9, 8}, {}, {10, 11, 12}});
  cut(u, list, draws.source());
  EXPECT_EQ(*draws.calls, 4);
}

// Two cuts around a failed one: consecutive names and identifiers.
TEST(CutProgress, NamesAndIdentifiersAroundAFailedCut) {
  tuua u = chain(8);
  tro list;
  list.insert({tpair{1, 2}, {1, 2}});
  list.insert({tpair{2, 1}, {2, 1}});
  list.insert({tpair{3, 4}, {3, 4}});
  std::string t = cut(u, list, seeded(3));
  EXPECT_NE(t.find("\nR2(9,10,11)-Br.conn.(1,2) set E(2), set R(2), ELN(Rx1),"), std::string::npos) << t;
  EXPECT_NE(t.find("\nR3(12,13,14)-Br.conn.(2,1) connection error, cannot be break here!!\n"), std::string::npos);
  EXPECT_NE(t.find("\nR3(12,13,14)-Br.conn.(3,4) set E(3), set R(3), ELN(Rx2),"), std::string::npos);
  EXPECT_EQ(u.ELN, (tgnames{{2, "Rx1"}, {3, "Rx2"}}));
  EXPECT_EQ(u.R, (telset{2, 3}));
}

// A connection that an earlier cut broke is no longer in C.
TEST(CutProgress, ConnectionAlreadyBroken) {
  tuua u = chain(4);
  tro list;
  list.insert({tpair{1, 3}, {1, 2, 3}});
  list.insert({tpair{1, 3}, {1, 2, 3, 4}});  // cut at (1, 2) or (3, 4)
  std::string t = cut(u, list, tdraws{{0, 0}}.source());
  EXPECT_NE(t.find("\nR2(5,6,7)-Br.conn.(1,2) set E(2)"), std::string::npos) << t;
  EXPECT_NE(t.find("\nR3(8,9,10)-Br.conn.(1,2) connection error, cannot be break here!!\n"), std::string::npos) << t;
}

TEST(CutIds, FirstIdentifiers) {
  struct tcase {
    telset E, P;
    std::string start;
  } cases[] = {
      {{}, {}, "R1(1,2,3)-"},
      {{}, {1, 2, 9}, "R1(10,11,12)-"},
      {{4}, {}, "R5(1,2,3)-"},
      {{4, 7}, {1, 2}, "R8(3,4,5)-"},
  };
  for (const tcase& c : cases) {
    tuua u;
    u.E = c.E;
    u.P = c.P;
    u.C = {{1, 2}};
    std::string t = cut(u, cutlist({{1, 2}}), seeded(1));
    EXPECT_EQ(t.substr(kHead.size(), c.start.size()), c.start) << t;
    EXPECT_NE(t.find("RO/DELTA(),\n"), std::string::npos) << t;
  }
}

// No identifier wraps: a cut that would need an element, a port or one of
// its two possible nodes above 2147483647 is refused and changes nothing.
TEST(CutIds, RefusedWhenIdentifiersRunOut) {
  struct tcase {
    tid maxE, maxP, maxnode;
    std::string start;  // empty when the cut is made
  } cases[] = {
      {kNoPath, 10, 5, "R2147483648(11,12,13)-"},
      {kNoPath - 1, 10, 5, ""},
      {5, kNoPath - 2, 5, "R6(2147483646,2147483647,2147483648)-"},
      {5, kNoPath - 3, 5, ""},
      {5, kNoPath, 5, "R6(2147483648,2147483649,2147483650)-"},
      {5, 10, kNoPath - 1, "R6(11,12,13)-"},
      {5, 10, kNoPath - 2, ""},
  };
  for (const tcase& c : cases) {
    tuua u;
    u.E = {1, c.maxE};
    u.P = {1, 2, c.maxP};
    u.C = {{1, 2}};
    u.V = {{c.maxnode, {7}}};
    const tuua before = u;
    std::string t = cut(u, cutlist({{1, 2}}), seeded(1));
    if (c.start.empty()) {
      EXPECT_NE(t.find("RO/DELTA(),\n"), std::string::npos) << t;
      EXPECT_GT(u.V.rbegin()->first, 0);
    } else {
      EXPECT_EQ(t, kHead + c.start + "Br.conn.(1,2) identifiers exhausted, cannot insert a register here!!\n");
      EXPECT_TRUE(u == before);
    }
  }
}

// With room for one more node only, a cut is made when the clock port lies
// on a node already (no node of the clock's own is needed).
TEST(CutRegister, OneNodeLeftIsEnoughWhenTheClockHasANode) {
  for (const char* name : {"clk", "data"}) {
    tuua u;
    u.E = {1};
    u.P = {1, 2, 7};
    u.CI = {7};
    u.GN = {{7, name}};
    u.C = {{1, 2}};
    u.V = {{kNoPath - 1, {7}}};
    std::string t = cut(u, cutlist({{1, 2}}), seeded(1));
    if (std::string(name) == "clk") {
      EXPECT_NE(t.find("V(0,2147483647),C/V-clk(),"), std::string::npos) << t;
      EXPECT_TRUE(u.V.at(kNoPath - 1).contains(10)) << t;  // the new CLK port joins the clock
    } else {
      EXPECT_NE(t.find("identifiers exhausted"), std::string::npos) << t;
    }
  }
}

TEST(CutRegister, EntersTheRegisterAndItsPorts) {
  tuua u = chain(3);
  u.WIDTH[1] = 16;
  u.GN[5] = "old";  // names, widths and PSI entries keep their values
  u.WIDTH[6] = 3;
  u.ELT[2] = "kept";
  cut(u, cutlist({{1, 2}}), seeded(1));
  EXPECT_EQ(u.E, (telset{1, 2}));
  EXPECT_EQ(u.R, (telset{2}));
  EXPECT_EQ(u.ELN, (tgnames{{2, "Rx1"}}));
  EXPECT_EQ(u.ELT, (tgnames{{2, "kept"}}));
  EXPECT_TRUE(u.INP.contains(4));
  EXPECT_TRUE(u.OUTP.contains(5));
  EXPECT_EQ(u.CI, (telset{6}));
  EXPECT_EQ(u.MI.size(), 1u);
  EXPECT_TRUE(u.MI.begin()->first == (tpair{4, 5}));
  EXPECT_TRUE(u.MI.begin()->second == (tmiel{tidstrpair{6, "==^"}}));
  EXPECT_EQ(u.GN, (tgnames{{4, "D"}, {5, "old"}, {6, "CLK"}}));
  EXPECT_EQ(u.WIDTH, (tidintmap{{1, 16}, {2, 8}, {3, 8}, {4, 16}, {5, 16}, {6, 3}}));
  EXPECT_EQ(u.PSI.at(2), (telset{4, 5, 6}));
  EXPECT_EQ(u.P, (telset{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(u.M == (tpairset{{4, 5}}));
}

// A source port without a width gives the data ports none and gets none.
TEST(CutRegister, SourceWithoutWidth) {
  tuua u = chain(3);
  u.WIDTH.erase(1);
  std::string t = cut(u, cutlist({{1, 2}}), seeded(1));
  EXPECT_NE(t.find(",WIDTH(0),"), std::string::npos);
  EXPECT_EQ(u.WIDTH, (tidintmap{{2, 8}, {3, 8}, {6, 1}}));
}

}  // namespace
