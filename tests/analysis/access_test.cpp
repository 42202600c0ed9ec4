// Register access of element ports (TDR, TRV), the edge-free test behind
// it, the testability check and the small lookups they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

#include "analysis_oracle.h"
#include "random_unit.h"
#include "same_analysis.h"
#include "truua_probe.h"
#include "unit_builder.h"

namespace {

using namespace unitfx;

// Registers 1 (D 1, Q 2, CLK 3) and 2 (D 4, Q 5, CLK 6) clocked on the
// rising edge, multiplexer 3 (A 7, B 8, S 9, Y 10), primary ports 100, 200.
class Access : public testing::Test {
 protected:
  void SetUp() override { two_register_unit(u); }

  telset tdr(tid ip) const { return u.TDR.contains(ip) ? u.TDR.at(ip) : telset{}; }
  telset trv(tid op) const { return u.TRV.contains(op) ? u.TRV.at(op) : telset{}; }

  truua u;
};

TEST_F(Access, RegisterOutputWiredToAnInputDeliversToIt) {
  path(u, {2, 7});
  u.findTDR();
  EXPECT_EQ(u.TDR, (tidsetmap{{7, {1}}}));
  EXPECT_EQ(u.ATDR, (telset{1}));
}

TEST_F(Access, ClockedTransferOfAnotherRegisterBreaksThePath) {
  path(u, {2, 4, 5, 8});  // through register 2 from D to Q
  path(u, {5, 8});
  u.findTDR();
  EXPECT_EQ(tdr(8), (telset{2}));
}

TEST_F(Access, LaterEdgeFreePathOfThePairCounts) {
  path(u, {2, 4, 5, 8});
  path(u, {2, 7, 10, 8});
  u.findTDR();
  EXPECT_EQ(tdr(8), (telset{1}));
}

TEST_F(Access, OwningRegisterIsNeverListedForItsOwnPorts) {
  path(u, {2, 1});
  path(u, {5, 1});
  path(u, {2, 4});
  u.findTDR();
  u.findTRV();
  EXPECT_EQ(tdr(1), (telset{2}));
  EXPECT_EQ(trv(2), (telset{2}));
}

TEST_F(Access, InvertingPairIsNeverEdgeFree) {
  inverting_path(u, {2, 7});
  inverting_path(u, {10, 4});
  u.findTDR();
  u.findTRV();
  EXPECT_TRUE(u.TDR.empty());
  EXPECT_TRUE(u.TRV.empty());
  EXPECT_TRUE(u.ATDR.empty());
}

TEST_F(Access, OutputWiredStraightToAPrimaryOutputIsNotListed) {
  path(u, {10, 4});
  u.C.insert(tpair{200, 10});  // the wire seen from the primary output only
  u.findTRV();
  EXPECT_EQ(trv(10), (telset{2}));
  u.C.insert(tpair{10, 200});
  u.findTRV();
  EXPECT_TRUE(u.TRV.empty());
  EXPECT_TRUE(u.ATRV.empty());
}

TEST_F(Access, InputWiredToAPrimaryInputIsStillListed) {
  path(u, {2, 7});
  u.C.insert(tpair{7, 100});
  u.C.insert(tpair{100, 7});
  u.findTDR();
  EXPECT_EQ(tdr(7), (telset{1}));
}

TEST_F(Access, PortWithoutOwnerExcludesNoRegister) {
  u.INP.insert(50);
  u.OUTP.insert(60);
  path(u, {2, 50});
  path(u, {5, 50});
  path(u, {60, 1});
  u.findTDR();
  u.findTRV();
  EXPECT_EQ(tdr(50), (telset{1, 2}));
  EXPECT_EQ(trv(60), (telset{1}));
}

TEST_F(Access, RecomputingReplacesEarlierResults) {
  u.TDR[9] = {7};
  u.TRV[10] = {7};
  u.ATDR = {7};
  u.ATRV = {7};
  u.findTDR();
  u.findTRV();
  EXPECT_TRUE(u.TDR.empty() && u.TRV.empty() && u.ATDR.empty() && u.ATRV.empty());
}

// A transfer is edge-triggered exactly when one of its condition texts is
// "==^" or "==v".
struct tcondition_case {
  const char* name;
  tmset conditions;
  bool edge_free;
};

class EdgeCondition : public Access, public testing::WithParamInterface<tcondition_case> {};

TEST_P(EdgeCondition, DecidesWhetherAPathThroughTheTransferIsEdgeFree) {
  describe(u, "MUX", 'C', {{"A", "Y", GetParam().conditions}});
  path(u, {2, 7, 10, 4});  // Q of 1 through the multiplexer to D of 2
  path(u, {10, 1});
  u.findTDR();
  u.findTRV();
  EXPECT_EQ(tdr(4), GetParam().edge_free ? telset{1} : telset{});
  EXPECT_EQ(trv(10), (telset{1}));  // the path out of the transfer has no transfer step
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, EdgeCondition,
    testing::Values(tcondition_case{"Rising", {{"S", "==^"}}, false},
                    tcondition_case{"Falling", {{"S", "==v"}}, false},
                    tcondition_case{"EdgeOnAnotherControl", {{"CLK", "==v"}, {"S", "0"}}, false},
                    tcondition_case{"Level", {{"S", "0"}}, true}, tcondition_case{"LevelCompare", {{"S", "=1"}}, true},
                    tcondition_case{"TrailingBlank", {{"S", "==^ "}}, true},
                    tcondition_case{"UpperCase", {{"S", "==V"}}, true}, tcondition_case{"Shorter", {{"S", "=^"}}, true},
                    tcondition_case{"NoCondition", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A transfer whose description cannot be found counts as not edge-triggered.
struct tlookup_case {
  const char* name;
  std::function<void(truua&)> spoil;
};

class TransferLookup : public Access, public testing::WithParamInterface<tlookup_case> {};

TEST_P(TransferLookup, FailingLookupMakesTheClockedTransferEdgeFree) {
  path(u, {2, 4, 5, 8});  // through the clocked transfer of register 2
  u.findTDR();
  ASSERT_EQ(tdr(8), telset{});
  GetParam().spoil(u);
  u.findTDR();
  EXPECT_EQ(tdr(8), (telset{1}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Spoiled, TransferLookup,
    testing::Values(tlookup_case{"InputWithoutName", [](truua& u) { u.GN.erase(4); }},
                    tlookup_case{"OutputWithoutName", [](truua& u) { u.GN.erase(5); }},
                    tlookup_case{"InputWithoutOwner", [](truua& u) { u.IPSI.erase(4); }},
                    tlookup_case{"OutputWithoutOwner", [](truua& u) { u.IPSI.erase(5); }},
                    tlookup_case{"PortsOfTwoElements", [](truua& u) { u.IPSI[5] = 3; }},
                    tlookup_case{"ElementWithoutType", [](truua& u) { u.ELT.erase(2); }},
                    tlookup_case{"TypeWithoutDescription", [](truua& u) { u.ELT[2] = "NOPE"; }},
                    tlookup_case{"DescriptionNamesOtherPorts", [](truua& u) { u.GN[4] = "DD"; }},
                    tlookup_case{"StepNotATransfer", [](truua& u) { u.M.erase(tpair{4, 5}); }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// check_testable on the unit with both multiplexer data inputs fed by a
// register, its select fed from the primary input, its output observed by a
// register; each case changes one thing.
struct ttestable_case {
  const char* name;
  std::function<void(truua&)> change;
  tid expected;
};

class Testable : public Access, public testing::WithParamInterface<ttestable_case> {};

TEST_P(Testable, FindsTheFirstUntestablePort) {
  u.TDR = {{7, {1}}, {8, {2}}};
  u.I.insert(tpair{100, 9});
  u.TRV = {{10, {1}}};
  GetParam().change(u);
  EXPECT_EQ(u.check_testable(), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Units, Testable,
    testing::Values(
        ttestable_case{"EveryPortServed", [](truua&) {}, 0},
        ttestable_case{"InputNeitherFedNorReached", [](truua& u) { u.TDR.erase(8); }, 8},
        ttestable_case{"PrimaryInputPathInsteadOfRegister", [](truua& u) { u.TDR.erase(8), u.I.insert(tpair{100, 8}); }, 0},
        ttestable_case{"InvertedPrimaryInputPath", [](truua& u) { u.I.clear(), u.II.insert(tpair{100, 9}); }, 9},
        ttestable_case{"LowestInput", [](truua& u) { u.TDR.erase(8), u.TDR.erase(7); }, 7},
        ttestable_case{"InputsBeforeOutputs", [](truua& u) { u.TRV.clear(), u.INP.insert(50); }, 50},
        ttestable_case{"OutputObservedByNobody", [](truua& u) { u.TRV.clear(); }, 10},
        ttestable_case{"OutputReachingAPrimaryOutput", [](truua& u) { u.TRV.clear(), u.I.insert(tpair{10, 200}); }, 0},
        ttestable_case{"RegisterPortsAreSkipped", [](truua& u) { u.R.erase(1); }, 1},
        ttestable_case{"InputWithoutOwnerIsChecked", [](truua& u) { u.INP.insert(50); }, 50},
        ttestable_case{"OutputWithoutOwnerIsChecked", [](truua& u) { u.OUTP.insert(60); }, 60}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Access, PortsOfAnElementComeFromTheOwnerMap) {
  u.IPSI[70] = 3;  // owned, though PSI of 3 does not list it
  u.INP.insert(70);
  u.PSI[3].insert(8);  // listed, though owned by 3 already
  u.PSI[1].insert(7);  // listed by 1, owned by 3
  EXPECT_EQ(truua_probe::get_psi(u, 3, u.INP), (telset{7, 8, 9, 70}));
  EXPECT_EQ(truua_probe::get_psi(u, 3, u.OUTP), (telset{10}));
  EXPECT_EQ(truua_probe::get_psi(u, 1, u.INP), (telset{1}));
  EXPECT_EQ(truua_probe::get_psi(u, 1, u.CI), (telset{3}));
  EXPECT_EQ(truua_probe::get_psi(u, 3, u.CI), telset{});
  EXPECT_EQ(truua_probe::get_psi(u, 99, u.INP), telset{});
}

TEST(PairLookup, SomeMemberOfTheSetFollowsTheGivenFirst) {
  const truua u;
  const tpairset p{{1, 2}, {1, 9}, {1, 20}, {3, 4}, {5, 1}};
  struct tcase {
    tid f;
    telset s;
    bool expected;
  };
  for (const tcase& c : {tcase{1, {20}, true}, tcase{1, {3, 4, 5, 9}, true}, tcase{1, {3, 4, 5, 10}, false},
                         tcase{1, {}, false}, tcase{2, {1, 2, 9}, false}, tcase{5, {1}, true}, tcase{5, {0, 2}, false},
                         tcase{3, {-4, 4, 8}, true}, tcase{0, {2}, false}}) {
    EXPECT_EQ(truua_probe::exists_pair(u, c.f, c.s, p), c.expected) << c.f << " " << listing(c.s);
  }
}

// The indexed operations against the oracle on random units.
struct tbatch {
  const char* name;
  unitgen::tshape shape;
  unsigned units;
};

class RandomAccess : public testing::TestWithParam<tbatch> {};

TEST_P(RandomAccess, MatchesThePlainAlgorithm) {
  long listed = 0, blocked = 0, untestable = 0;
  for (unsigned seed = 1; seed <= GetParam().units; ++seed) {
    const truua base = unitgen::tgenerator(seed).unit(GetParam().shape);
    truua u = base, want = base;
    u.findTDR();
    u.findTRV();
    oracle::findTDR(want);
    oracle::findTRV(want);
    ASSERT_TRUE(same_analysis(u, want)) << "seed " << seed;
    const tid port = u.check_testable();
    ASSERT_EQ(port, oracle::check_testable(want)) << "seed " << seed;

    for (const auto& [key, seq] : base.RO) {
      const bool free = truua_probe::check_Medgefree_path(base, key);
      ASSERT_EQ(free, oracle::check_Medgefree_path(base, key)) << "seed " << seed;
      blocked += base.I.contains(key) && !free;
    }
    for (const tpair& m : base.M) {
      for (const char* cond : {"==^", "==v", "=1", "0"}) {
        ASSERT_EQ(truua_probe::check_Mcond(base, m.f, m.s, cond), oracle::check_Mcond(base, m.f, m.s, cond));
      }
    }
    for (tid el : base.E) {
      for (const telset* filter : {&base.INP, &base.OUTP, &base.CI}) {
        ASSERT_EQ(truua_probe::get_psi(base, el, *filter), oracle::get_psi(base, el, *filter));
      }
    }
    for (tid p : base.P) {
      ASSERT_EQ(truua_probe::exists_pair(base, p, base.PO, base.I), oracle::exists_pair(p, base.PO, base.I));
      ASSERT_EQ(truua_probe::exists_pair(base, p, base.INP, base.C), oracle::exists_pair(p, base.INP, base.C));
    }
    listed += static_cast<long>(u.TDR.size() + u.TRV.size());
    untestable += port != 0;
  }
  EXPECT_GT(listed, 0);
  EXPECT_GT(blocked, 0);
  EXPECT_GT(untestable, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Shapes, RandomAccess,
                         testing::Values(tbatch{"Small", {6, 12, 6}, 600}, tbatch{"Medium", {20, 60, 8}, 200},
                                         tbatch{"Large", {60, 300, 10}, 20}),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
