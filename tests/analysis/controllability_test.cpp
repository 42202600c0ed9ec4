// Controllable and observable test registers (CTR, NCTR, OBS, NOBS) and the
// registers they serve (makeCTDR).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "analysis_oracle.h"
#include "random_unit.h"
#include "same_analysis.h"
#include "truua_probe.h"
#include "unit_builder.h"

namespace {

using namespace unitfx;

// One case of the split. Members of ATIR are expected in either ctr or nctr, members of ATOR in
// either obs or nobs, so a register put in neither set or in both fails the comparison.
struct tclass_case {
  const char* name;
  std::function<void(truua&)> build;  // pairs of I or II, ATIR and ATOR
  telset ctr, nctr, obs, nobs;
};

// GoogleTest finds this overload through the argument's namespace and prints the name in failure
// messages; a struct with no printer would be shown as raw bytes.
void PrintTo(const tclass_case& c, std::ostream* os) { *os << c.name; }

class Classify : public testing::TestWithParam<tclass_case> {};

TEST_P(Classify, SplitsTheTestRegisters) {
  truua u;
  test_register_unit(u);  // registers 1, 2, 3 with D and Q; 5 with Q only; 6 with D only
  // 99 is in no expected set, so a result set that is added to rather than replaced fails every
  // case, even the one with no registers.
  u.CTR = u.NCTR = u.OBS = u.NOBS = {99};
  GetParam().build(u);
  u.makeCTR();
  u.makeOBS();
  EXPECT_EQ(u.CTR, GetParam().ctr) << listing(u.CTR);
  EXPECT_EQ(u.NCTR, GetParam().nctr) << listing(u.NCTR);
  EXPECT_EQ(u.OBS, GetParam().obs) << listing(u.OBS);
  EXPECT_EQ(u.NOBS, GetParam().nobs) << listing(u.NOBS);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Units, Classify,
    testing::Values(
        tclass_case{"Nothing", [](truua&) {}, {}, {}, {}, {}},
        tclass_case{"PrimaryPortsWired",
                    [](truua& u) { u.ATIR = u.ATOR = {1}, u.I = {{100, 1}, {2, 200}}; }, {1}, {}, {1}, {}},
        tclass_case{"OnlyInvertingPaths",
                    [](truua& u) { u.ATIR = u.ATOR = {1}, u.II = {{100, 1}, {2, 200}}; }, {}, {1}, {}, {1}},
        tclass_case{"ClockedPathsCount",
                    [](truua& u) { u.ATIR = u.ATOR = {1}, path(u, {100, 4, 5, 1}), path(u, {2, 7, 8, 200}); }, {1}, {},
                    {1}, {}},
        tclass_case{"PortsOnTheWrongSide",
                    [](truua& u) { u.ATIR = u.ATOR = {1}, u.I = {{100, 2}, {1, 200}}; }, {}, {1}, {}, {1}},
        tclass_case{"ControlPortsDoNotCount",
                    [](truua& u) { u.ATIR = u.ATOR = {1}, u.I = {{100, 3}, {3, 200}}; }, {}, {1}, {}, {1}},
        tclass_case{"RegistersWithoutPorts",
                    [](truua& u) { u.ATIR = {5}, u.ATOR = {6}, u.I = {{100, 30}, {20, 200}}; }, {}, {5}, {}, {6}},
        tclass_case{"PortsFromTheOwnerMap",
                    [](truua& u) {
                      // Ports 40 and 41 get their owner through IPSI only and are not entered in
                      // PSI[1], so the case passes only if ownership is taken from IPSI.
                      u.ATIR = u.ATOR = {1};
                      u.IPSI[40] = u.IPSI[41] = 1, u.INP.insert(40), u.OUTP.insert(41);
                      u.I = {{100, 40}, {41, 200}};
                    },
                    {1}, {}, {1}, {}},
        tclass_case{"Several",
                    [](truua& u) {
                      // Pair (100,1) makes register 1 controllable and (101,7) register 3, while
                      // (100,2) and (100,8) end at output ports and give nothing. On the other
                      // side (5,201) makes register 2 observable and (20,200) register 5. Register
                      // 6 has no pair at all, so it lands in both negative sets.
                      u.ATIR = u.ATOR = {1, 2, 3, 5, 6};
                      u.PI.insert(101), u.PO.insert(201);
                      u.I = {{100, 1}, {101, 7}, {100, 2}, {5, 201}, {20, 200}, {100, 8}};
                    },
                    {1, 3}, {2, 5, 6}, {2, 5}, {1, 3, 6}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct tserve_case {
  // A wanted register is served when its entry in test_regs shares at least one member with good.
  // In AnyMemberGood, register 1 has {3, 4, 5} and good is {4}, so 1 is served; register 2 has {3,
  // 5} and is not.
  const char* name;
  telset wanted;
  tidsetmap test_regs;
  telset good;
  telset expected;
};

TEST(ServedRegisters, HaveAGoodTestRegister) {
  const tserve_case cases[] = {
      {"OwnTestRegisterGood", {4}, {{4, {4}}}, {4}, {4}},
      {"OwnTestRegisterNotGood", {4}, {{4, {4}}}, {3}, {}},
      {"AnyMemberGood", {1, 2}, {{1, {3, 4, 5}}, {2, {3, 5}}}, {4}, {1}},
      {"WithoutEntry", {1, 2}, {{2, {3}}}, {1, 2, 3}, {2}},
      {"EntryNotWanted", {1}, {{1, {3}}, {2, {3}}}, {3}, {1}},
      {"NothingGood", {1, 2}, {{1, {3}}, {2, {3}}}, {}, {}},
  };
  for (const tserve_case& c : cases) {
    truua u;
    telset served{77};  // replaced, not added to
    u.makeCTDR(c.wanted, c.test_regs, c.good, served);
    EXPECT_EQ(served, c.expected) << c.name;
  }
}

TEST(ServedRegisters, DifferenceKeepsTheMembersOfTheFirstSetOnly) {
  const truua u;
  const telset a{-3, 1, 4, 9, 12};
  EXPECT_EQ(truua_probe::get_diffset(u, a, a), telset{});
  EXPECT_EQ(truua_probe::get_diffset(u, a, telset{}), a);
  EXPECT_EQ(truua_probe::get_diffset(u, telset{}, a), telset{});
  // The second set starts below and ends above the first and has 2 between its members, so ids
  // that only it holds must be skipped at both ends and in the middle: 1 and 9 go, -3, 4 and 12
  // stay.
  EXPECT_EQ(truua_probe::get_diffset(u, a, telset{-5, 1, 2, 9, 13}), (telset{-3, 4, 12}));
  EXPECT_EQ(truua_probe::get_diffset(u, a, telset{12}), (telset{-3, 1, 4, 9}));
}

// The indexed operations against the oracle on random units carried
// through the earlier steps, and makeCTDR on random sets.
TEST(RandomControllability, MatchesThePlainAlgorithm) {
  long good = 0, bad = 0, served = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    truua base = unitgen::tgenerator(seed).unit({seed % 3 ? 8 : 25, seed % 3 ? 16 : 80, 8});
    // The oracle prepares the state for both sides, so a difference found below comes from the
    // operations under test and not from these earlier steps.
    oracle::findTDR(base);
    oracle::findTRV(base);
    oracle::findTIR(base);
    oracle::findTOR(base);
    // Every fourth seed makes all elements test registers on both sides, including elements the
    // earlier steps would not have chosen.
    if (seed % 4 == 0) base.ATIR = base.ATOR = base.E;
    truua u = base, want = base;
    u.makeCTR();
    u.makeOBS();
    // CTR and OBS are the good sets here, so makeCTR and makeOBS must have run first.
    u.makeCTDR(u.ATDR, u.TIR, u.CTR, u.CTDR);
    u.makeCTDR(u.ATRV, u.TOR, u.OBS, u.OTRV);
    oracle::makeCTR(want);
    oracle::makeOBS(want);
    oracle::makeCTDR(want.ATDR, want.TIR, want.CTR, want.CTDR);
    oracle::makeCTDR(want.ATRV, want.TOR, want.OBS, want.OTRV);
    ASSERT_TRUE(same_analysis(u, want)) << "seed " << seed;
    good += static_cast<long>(u.CTR.size() + u.OBS.size());
    bad += static_cast<long>(u.NCTR.size() + u.NOBS.size());
    served += static_cast<long>(u.CTDR.size() + u.OTRV.size());

    // Sets that no earlier step produced: keys without entries, entries of
    // registers not wanted.
    std::mt19937 rng(seed);
    // Draws n ids from 0 to 11; repeats collapse, so the set may hold fewer than n. The small
    // range makes overlaps between the sets likely.
    auto some = [&](int n) {
      telset s;
      for (int k = 0; k < n; ++k) s.insert(static_cast<tid>(rng() % 12));
      return s;
    };
    const telset wanted = some(6), good_regs = some(4);
    tidsetmap regs;
    for (tid t : some(7)) regs[t] = some(3);
    // The two results start with different members, so one left over from before the call shows up
    // as a difference unless it belongs to the result anyway.
    telset got{5}, expected{6};
    u.makeCTDR(wanted, regs, good_regs, got);
    oracle::makeCTDR(wanted, regs, good_regs, expected);
    ASSERT_EQ(got, expected) << "seed " << seed;
  }
  // Without these totals the comparison could pass on units where every set is empty.
  EXPECT_GT(good, 0);
  EXPECT_GT(bad, 0);
  EXPECT_GT(served, 0);
}

}  // namespace
