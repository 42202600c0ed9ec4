// Scan register choice: forced choices, greedy choices by score, the stop
// of a greedy phase that can serve nothing more, and the replaceable
// controllability score.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "analysis_oracle.h"
#include "random_unit.h"
#include "same_analysis.h"
#include "truua_probe.h"
#include "unit_builder.h"

namespace {

using namespace unitfx;

// The sets of the controllability step for the given test registers and
// good (controllable or observable) registers; the registers asked for are
// the keys of the maps.
void choice_sets(truua& u, const tidsetmap& tir, const telset& ctr, const tidsetmap& tor, const telset& obs) {
  u.TIR = tir;
  u.TOR = tor;
  u.ATDR.clear();
  u.ATRV.clear();
  for (const auto& [t, regs] : tir) u.ATDR.insert(t);
  for (const auto& [t, regs] : tor) u.ATRV.insert(t);
  u.ATIR = oracle::make_union(tir);
  u.ATOR = oracle::make_union(tor);
  u.CTR = ctr;
  u.OBS = obs;
  u.NCTR = oracle::get_diffset(u.ATIR, ctr);
  u.NOBS = oracle::get_diffset(u.ATOR, obs);
  oracle::makeCTDR(u.ATDR, u.TIR, u.CTR, u.CTDR);
  oracle::makeCTDR(u.ATRV, u.TOR, u.OBS, u.OTRV);
}

struct tscan_case {
  const char* name;
  tidsetmap tir;
  telset ctr;
  tidsetmap tor;
  telset obs;
  telset scan;
};

void PrintTo(const tscan_case& c, std::ostream* os) { *os << c.name; }

class ScanChoice : public testing::TestWithParam<tscan_case> {};

TEST_P(ScanChoice, ServesEveryRegister) {
  const tscan_case& c = GetParam();
  truua u;
  choice_sets(u, c.tir, c.ctr, c.tor, c.obs);
  u.SCAN = {99};
  u.makeSCAN();
  EXPECT_EQ(u.SCAN, c.scan) << listing(u.SCAN);
  EXPECT_EQ(u.CTDR, u.ATDR);
  EXPECT_EQ(u.OTRV, u.ATRV);
  // The chosen registers moved from the bad to the good sets.
  EXPECT_EQ(u.CTR, oracle::get_diffset(u.ATIR, u.NCTR));
  EXPECT_EQ(u.OBS, oracle::get_diffset(u.ATOR, u.NOBS));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sets, ScanChoice,
    testing::Values(tscan_case{"Empty", {}, {}, {}, {}, {}},
                    tscan_case{"AllServed", {{1, {1}}, {2, {2, 3}}}, {1, 3}, {{2, {2}}}, {2}, {}},
                    tscan_case{"ForcedOwnTestRegister", {{1, {1}}}, {}, {}, {}, {1}},
                    tscan_case{"ForcedOnceForTwoKeys", {{1, {3}}, {2, {3}}}, {}, {}, {}, {3}},
                    tscan_case{"TieTakesTheLowerRegister", {{1, {6, 5}}}, {}, {}, {}, {5}},
                    tscan_case{"ServingThreeBeatsServingTwo", {{1, {4, 7}}, {2, {4, 7}}, {3, {7, 8}}}, {}, {}, {}, {7}},
                    tscan_case{"ServingTwoBeatsALowerId", {{1, {2, 4}}, {3, {4, 5}}}, {}, {}, {}, {4}},
                    tscan_case{"ForcedThenGreedy", {{1, {2}}, {3, {2, 4}}, {5, {4, 6}}, {7, {6, 8}}}, {}, {}, {}, {2, 6}},
                    tscan_case{"GoodRegistersScoreNothing", {{1, {2, 3}}, {4, {3, 5}}}, {2}, {}, {}, {3}},
                    tscan_case{"ObservabilityMirrors", {}, {}, {{1, {4, 7}}, {2, {4, 7}}, {3, {7, 8}}}, {}, {7}},
                    tscan_case{"ForcedForBothSides", {{1, {3}}}, {}, {{2, {3}}}, {}, {3}},
                    tscan_case{"GreedyForBothSides", {{1, {3, 4}}}, {}, {{2, {4, 3}}}, {}, {3}},
                    tscan_case{"DifferentChoicesPerSide", {{1, {3, 4}}}, {}, {{2, {4, 5}}, {6, {4}}}, {}, {3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ScanChoiceSides, RegisterChosenForControlIsAddedToObservableOnlyWhenChosenAgain) {
  truua u;
  choice_sets(u, {{1, {3}}}, {}, {{2, {4}}}, {});
  u.makeSCAN();
  EXPECT_EQ(u.SCAN, (telset{3, 4}));
  EXPECT_EQ(u.CTR, (telset{3}));
  EXPECT_EQ(u.OBS, (telset{4}));
  EXPECT_EQ(u.NOBS, telset{});
}

TEST(ScanChoiceSides, SecondRunWithoutRecomputingChoosesNothing) {
  truua u;
  choice_sets(u, {{1, {3, 4}}, {2, {4}}}, {}, {{5, {6, 7}}}, {});
  u.makeSCAN();
  ASSERT_EQ(u.SCAN, (telset{4, 6}));
  u.makeSCAN();
  EXPECT_EQ(u.SCAN, telset{});
}

// Sets that the controllability step would not give: a register asked for
// that no test register can serve.  The greedy phase stops once the best
// score is 0 or there is no candidate at all.
TEST(ScanChoiceStops, WhenTheBestScoreIsZero) {
  truua u;
  choice_sets(u, {{1, {3, 4}}, {2, {3}}}, {}, {{5, {6, 7}}}, {});
  u.ATDR.insert(9);  // asked for, but has no test registers
  u.ATRV.insert(8);
  u.makeSCAN();
  EXPECT_EQ(u.SCAN, (telset{3, 6}));
  EXPECT_EQ(u.CTDR, (telset{1, 2}));
  EXPECT_EQ(u.NCTR, (telset{4}));  // its score stayed 0
  EXPECT_EQ(u.OTRV, (telset{5}));
}

TEST(ScanChoiceStops, WhenThereIsNoCandidate) {
  truua u;
  u.ATDR = {1};
  u.ATRV = {2};
  u.TIR = {{1, {3}}};
  u.TOR = {{2, {4}}};  // 3 and 4 in neither the good nor the bad set
  u.makeSCAN();
  EXPECT_EQ(u.SCAN, telset{});
  EXPECT_EQ(u.CTDR, telset{});
  EXPECT_EQ(u.OTRV, telset{});
}

TEST(ScanScore, CountsTheUnservedKeysNamingEachCandidate) {
  truua u;
  u.NCTR = {3, 4, 9};
  u.TIR = {{1, {3, 4}}, {2, {3}}, {5, {3}}, {6, {2, 8}}};
  u.CTDR = {5};
  truua_probe::makeSCORE(u);
  EXPECT_EQ(truua_probe::score(u), (tscore{{3, 2}, {4, 1}, {9, 0}}));
  u.NOBS = {8};
  u.TOR = {{6, {8}}, {7, {8}}};
  u.OTRV = {6};
  truua_probe::make_obs_score(u);
  EXPECT_EQ(truua_probe::score(u), (tscore{{8, 1}}));
}

TEST(ScanScore, BestIsTheHighestThenTheLowestRegister) {
  truua u;
  struct tcase {
    tscore score;
    tid best;
  };
  for (const tcase& c : {tcase{{}, 0}, tcase{{{4, 0}}, 4}, tcase{{{3, 1}, {5, 2}, {7, 2}}, 5},
                         tcase{{{-2, 1}, {4, 1}}, -2}, tcase{{{1, 0}, {2, 0}, {9, 1}}, 9}}) {
    truua_probe::score(u) = c.score;
    EXPECT_EQ(truua_probe::get_maxscore(u), c.best);
  }
}

TEST(ScanScore, ServedKeysAreThoseNamingTheRegister) {
  const truua u;
  telset served{2};
  truua_probe::addTDRs(u, 3, {{1, {3, 4}}, {5, {4}}, {7, {3}}, {9, {}}}, served);
  EXPECT_EQ(served, (telset{1, 2, 7}));
}

// A class that replaces the controllability score with one that enters
// nothing: makeSCAN calls it through the virtual mechanism, and the phase
// stops at once instead of choosing by a score left over from before.
class tno_score : public truua {
 public:
  int calls = 0;

 private:
  void makeSCORE() override { ++calls; }
};

TEST(ScanChoiceReplacedScore, IsCalledAndEndsThePhaseWhenItEntersNothing) {
  tno_score u;
  choice_sets(u, {{1, {3, 4}}, {2, {5}}}, {}, {{6, {7, 8}}}, {});
  u.makeSCAN();
  EXPECT_EQ(u.calls, 1);
  EXPECT_EQ(u.SCAN, (telset{5, 7}));  // the forced control choice and the observability choice
  EXPECT_EQ(u.CTDR, (telset{2}));

  choice_sets(u, {{1, {3, 4}}, {2, {5}}}, {}, {{6, {7, 8}}}, {});
  u.makeSCAN();  // the observability scores of the first run are still there
  EXPECT_EQ(u.calls, 2);
  EXPECT_EQ(u.SCAN, (telset{5, 7}));
}

// makeSCAN against the oracle: on the sets of random units carried through
// every earlier step, and on random sets that break the invariants.
TEST(RandomScanChoice, MatchesThePlainAlgorithm) {
  long greedy = 0, stopped = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    truua base = unitgen::tgenerator(seed).unit({seed % 2 ? 10 : 30, seed % 2 ? 25 : 90, 8});
    oracle::findTDR(base);
    oracle::findTRV(base);
    oracle::findTIR(base);
    oracle::findTOR(base);
    oracle::makeCTR(base);
    oracle::makeOBS(base);
    oracle::makeCTDR(base.ATDR, base.TIR, base.CTR, base.CTDR);
    oracle::makeCTDR(base.ATRV, base.TOR, base.OBS, base.OTRV);
    truua u = base, want = base;
    u.makeSCAN();
    oracle::makeSCAN(want);
    ASSERT_TRUE(same_analysis(u, want)) << "seed " << seed;
    ASSERT_EQ(u.CTDR.size(), u.ATDR.size());
    ASSERT_EQ(u.OTRV.size(), u.ATRV.size());
  }
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    std::mt19937 rng(seed);
    auto some = [&](int n, int range) {
      telset s;
      for (int k = static_cast<int>(rng() % (n + 1)); k > 0; --k) s.insert(static_cast<tid>(rng() % range) + 1);
      return s;
    };
    truua u;
    for (tid t : some(8, 12)) u.TIR[t] = some(3, 10);
    for (tid t : some(8, 12)) u.TOR[t] = some(3, 10);
    u.ATDR = some(9, 12), u.ATRV = some(9, 12), u.CTR = some(4, 10), u.NCTR = some(6, 10);
    u.CTDR = some(3, 12), u.OBS = some(4, 10), u.NOBS = some(6, 10), u.OTRV = some(3, 12);
    truua want = u;
    u.makeSCAN();
    oracle::makeSCAN(want);
    ASSERT_TRUE(same_analysis(u, want)) << "seed " << seed;
    auto forced = [&](tid e) {
      for (const tidsetmap* m : {&want.TIR, &want.TOR}) {
        for (const auto& [t, regs] : *m) {
          if (regs == telset{e}) return true;
        }
      }
      return false;
    };
    for (tid e : want.SCAN) greedy += !forced(e);
    stopped += u.CTDR.size() < u.ATDR.size() || u.OTRV.size() < u.ATRV.size();

    telset served = some(3, 12), expected = served;
    const tid el = static_cast<tid>(rng() % 10) + 1;
    truua_probe::addTDRs(u, el, u.TIR, served);
    oracle::addTDRs(el, u.TIR, expected);
    ASSERT_EQ(served, expected);
  }
  EXPECT_GT(greedy, 0);
  EXPECT_GT(stopped, 0);
}

}  // namespace
