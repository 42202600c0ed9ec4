// The clock pairs kept as stars and merged into a pair set in one pass,
// against plain insertion of every pair.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "loops/star_pairs.h"

namespace {

struct tstar {
  tid centre;
  std::vector<tid> ports;  // ascending
};

void check(const tpairset& set, const std::vector<tstar>& stars) {
  tpairset want = set, got = set;
  tstarpairs pending;
  for (const tstar& s : stars) {
    pending.start(s.centre);
    for (tid q : s.ports) {
      pending.add(q);
      want.insert({s.centre, q});
      want.insert({q, s.centre});
    }
  }
  pending.merge_into(got);
  EXPECT_TRUE(got == want);
  tpairset again = got;
  pending.merge_into(again);  // nothing is left to merge
  EXPECT_TRUE(again == got);
}

TEST(RewireStars, MergedPairsAreTheInsertedPairs) {
  check({}, {});
  check({{1, 2}}, {{7, {}}});
  // the same centre twice, pairs already in the set, the centre among its ports
  check({{3, 9}, {9, 3}, {20, 1}}, {{9, {1, 3, 9}}, {5, {2, 9}}, {9, {4, 6}}});
  // ports too far apart for counting
  check({{-5, 0}}, {{2000000000, {-2000000000, 1, 2000000000}}, {-7, {-2000000000, 5}}});
}

TEST(RewireStars, RandomStars) {
  std::mt19937 g(4);
  for (int round = 0; round < 200; ++round) {
    const int spread = round % 2 ? 1000000000 : 50;
    auto port = [&] { return static_cast<tid>(g() % spread) - spread / 4; };
    tpairset set;
    for (int i = static_cast<int>(g() % 40); i > 0; --i) set.insert({port(), port()});
    std::vector<tstar> stars(g() % 6);
    for (tstar& s : stars) {
      s.centre = port();
      telset ports;
      for (int i = static_cast<int>(g() % 12); i > 0; --i) ports.insert(port());
      s.ports.assign(ports.begin(), ports.end());
    }
    check(set, stars);
  }
}

}  // namespace
