// Test input registers (TIR: registers loadable from the unit's inputs that
// pass data on to t) and test output registers (TOR: registers that take
// t's data and pass it on to the unit's outputs).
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

// Checks findTIR and findTOR in two ways: against hand-worked answers on one small fixed unit, and
// against a plain oracle on random units. A hand-built case starts from the shared unit, adds its
// own paths and the registers asked for (ATDR for the input side, ATRV for the output side), runs
// one search and compares the resulting map and its union. The random test gives identical copies
// of a generated unit to both implementations, then counts the kinds of answer met, so that
// agreement on trivial results alone does not pass.
struct tcase {
  const char* name;
  std::function<void(truua&)> build;  // paths, and the registers asked for
  // Keyed by the register asked for; the union of the sets is what ATIR or ATOR must hold.
  tidsetmap expected;
};

// GoogleTest picks this up by argument lookup; without it a failing case would be shown as raw
// bytes.
void PrintTo(const tcase& c, std::ostream* os) { *os << c.name; }
// The name becomes part of the test name, so it must be unique within its suite and made of
// letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<tcase>& info) { return info.param.name; }

class TestInputRegisters : public testing::TestWithParam<tcase> {};

// The shared unit comes before build, because some cases erase transfers from it or add to its
// port sets. With register 3 asked for, paths 100 to 1 and 2 to 7 load register 1 and carry its Q
// to D 7, so 3 maps to {1}; where no register qualifies, 3 maps to {3}.
TEST_P(TestInputRegisters, AreTheLoadableRegistersThatReachT) {
  truua u;
  test_register_unit(u);
  GetParam().build(u);
  u.findTIR();
  EXPECT_EQ(u.TIR, GetParam().expected) << listing(u.TIR);
  EXPECT_EQ(u.ATIR, oracle::make_union(GetParam().expected));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Units, TestInputRegisters,
    testing::Values(
        tcase{"LoadedFromAPrimaryInput", [](truua& u) { u.ATDR = {3}, path(u, {100, 1}), path(u, {2, 7}); }, {{3, {1}}}},
        tcase{"NoPartnerGivesItself", [](truua& u) { u.ATDR = {3}; }, {{3, {3}}}},
        tcase{"RegisterWithoutInputs", [](truua& u) { u.ATDR = {5}, path(u, {100, 1}), path(u, {2, 7}); }, {{5, {5}}}},
        tcase{"ItselfAmongOthers", [](truua& u) { u.ATDR = {3}, path(u, {100, 1}), path(u, {2, 7}), path(u, {100, 7}); },
              {{3, {1, 3}}}},
        tcase{"ItselfOnlyWithAnOutput",
              [](truua& u) { u.ATDR = {6}, path(u, {100, 30}), path(u, {100, 1}), path(u, {2, 30}); }, {{6, {1}}}},
        tcase{"InvertingConnection", [](truua& u) { u.ATDR = {3}, path(u, {100, 1}), inverting_path(u, {2, 7}); },
              {{3, {3}}}},
        tcase{"FreeOutputIsASource",
              [](truua& u) {
                // Output 13 ends the transfers from 10 and 11, so both must go from M before it
                // counts as a source for D 1. The next case keeps them and gets {3} instead of
                // {1}.
                u.ATDR = {3}, path(u, {13, 1}), path(u, {2, 7});
                u.M.erase(tpair{10, 13}), u.M.erase(tpair{11, 13});
              },
              {{3, {1}}}},
        tcase{"OutputEndingATransferIsNoSource", [](truua& u) { u.ATDR = {3}, path(u, {13, 1}), path(u, {2, 7}); },
              {{3, {3}}}},
        tcase{"PrimaryInputEndingATransferIsASource",
              [](truua& u) { u.ATDR = {3}, path(u, {13, 1}), path(u, {2, 7}), u.PI.insert(13); }, {{3, {1}}}},
        tcase{"ClockedLoadPath", [](truua& u) { u.ATDR = {3}, path(u, {100, 4, 5, 1}), path(u, {2, 7}); }, {{3, {3}}}},
        tcase{"PortIsNoLoadOfItself",
              [](truua& u) { u.ATDR = {3}, u.OUTP.insert(1), path(u, {1}), path(u, {2, 7}); }, {{3, {3}}}},
        tcase{"LoadPairWithoutPath", [](truua& u) { u.ATDR = {3}, u.I.insert(tpair{100, 1}), path(u, {2, 7}); },
              {{3, {3}}}},
        tcase{"SeveralRegisters",
              [](truua& u) {
                // Registers 1 and 2 are loaded from input 100, and Q 5 reaches both D 1 and D 7.
                // Register 1 therefore has itself and 2, register 3 has 1 and 2 but not itself, as
                // nothing loads it directly, and register 5, without a D, falls back to itself.
                u.ATDR = {1, 3, 5};
                path(u, {100, 1}), path(u, {100, 4}), path(u, {2, 7}), path(u, {5, 7}), path(u, {5, 1});
              },
              {{1, {1, 2}}, {3, {1, 2}}, {5, {5}}}}),
    case_name);
// clang-format on

class TestOutputRegisters : public testing::TestWithParam<tcase> {};

// The mirror image of the input side: path 8 to 1 takes the data of register 3 into register 1,
// and path 2 to 200 brings it to the output, so 3 maps to {1}.
TEST_P(TestOutputRegisters, AreTheReadableRegistersReachedFromT) {
  truua u;
  test_register_unit(u);
  GetParam().build(u);
  u.findTOR();
  EXPECT_EQ(u.TOR, GetParam().expected) << listing(u.TOR);
  EXPECT_EQ(u.ATOR, oracle::make_union(GetParam().expected));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Units, TestOutputRegisters,
    testing::Values(
        tcase{"ReadAtAPrimaryOutput", [](truua& u) { u.ATRV = {3}, path(u, {8, 1}), path(u, {2, 200}); }, {{3, {1}}}},
        tcase{"NoPartnerGivesItself", [](truua& u) { u.ATRV = {3}; }, {{3, {3}}}},
        tcase{"ItselfAmongOthers", [](truua& u) { u.ATRV = {3}, path(u, {8, 1}), path(u, {2, 200}), path(u, {8, 200}); },
              {{3, {1, 3}}}},
        tcase{"ItselfOnlyWithAnInput",
              [](truua& u) { u.ATRV = {5}, path(u, {20, 200}), path(u, {20, 1}), path(u, {2, 200}); }, {{5, {1}}}},
        tcase{"FreeInputIsADestination", [](truua& u) { u.ATRV = {3}, path(u, {8, 1}), path(u, {2, 12}); }, {{3, {1}}}},
        tcase{"InputStartingATransferIsNoDestination", [](truua& u) { u.ATRV = {3}, path(u, {8, 1}), path(u, {2, 10}); },
              {{3, {3}}}},
        tcase{"ClockedReadPath", [](truua& u) { u.ATRV = {3}, path(u, {8, 1}), path(u, {2, 4, 5, 200}); }, {{3, {3}}}},
        tcase{"InvertingConnection", [](truua& u) { u.ATRV = {3}, inverting_path(u, {8, 1}), path(u, {2, 200}); },
              {{3, {3}}}},
        tcase{"PortIsNoReadOfItself",
              [](truua& u) { u.ATRV = {3}, u.INP.insert(2), path(u, {8, 1}), path(u, {2}); }, {{3, {3}}}},
        tcase{"ReadPairWithoutPath", [](truua& u) { u.ATRV = {3}, path(u, {8, 1}), u.I.insert(tpair{2, 200}); },
              {{3, {3}}}}),
    case_name);
// clang-format on

// The indexed operations against the oracle on random units, with the
// registers asked for from the access step, or every element (registers or
// not) for more combinations.
struct tbatch {
  const char* name;
  unitgen::tshape shape;
  // Seeds run from 1 to this number inclusive, one unit for each.
  unsigned units;
};

class RandomTestRegisters : public testing::TestWithParam<tbatch> {};

TEST_P(RandomTestRegisters, MatchThePlainAlgorithm) {
  long partners = 0, self_among_others = 0, alone = 0;
  for (unsigned seed = 1; seed <= GetParam().units; ++seed) {
    truua base = unitgen::tgenerator(seed).unit(GetParam().shape);
    // The oracle's access step prepares the unit, so an error in the indexed access step cannot
    // disturb this comparison.
    oracle::findTDR(base);
    oracle::findTRV(base);
    if (seed % 2 == 0) base.ATDR = base.ATRV = base.E;
    // Both copies are taken after the registers are chosen; base itself stays unsearched for the
    // port checks below.
    truua u = base, want = base;
    u.findTIR();
    u.findTOR();
    oracle::findTIR(want);
    oracle::findTOR(want);
    ASSERT_TRUE(same_analysis(u, want)) << "seed " << seed;
    for (tid p : base.P) {
      ASSERT_EQ(truua_probe::gate_issecond_inM(base, p), oracle::gate_issecond_inM(base, p));
      ASSERT_EQ(truua_probe::gate_isfirst_inM(base, p), oracle::gate_isfirst_inM(base, p));
    }
    for (const tidsetmap* m : {&u.TIR, &u.TOR}) {
      for (const auto& [t, regs] : *m) {
        // Counts answers naming a register other than t: for t = 3, {1} and {1, 3} count, {3} does
        // not.
        partners += regs.size() > 1 || !regs.contains(t);
        self_among_others += regs.size() > 1 && regs.contains(t);
        alone += regs == telset{t};
      }
    }
  }
  // Without these three checks, a generator that stopped producing one kind of answer would leave
  // the comparison passing while testing less.
  EXPECT_GT(partners, 0);
  EXPECT_GT(self_among_others, 0);
  EXPECT_GT(alone, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Shapes, RandomTestRegisters,
                         testing::Values(tbatch{"Small", {6, 12, 6}, 600}, tbatch{"Medium", {20, 60, 8}, 100},
                                         tbatch{"Large", {45, 200, 10}, 10}),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
