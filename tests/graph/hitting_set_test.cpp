// The minimum hitting set against exhaustive search on small random families.
#include <gtest/gtest.h>

#include <random>

#include "graph/hitting_set.h"

namespace {

// The size of a smallest hitting set, by trying every subset of 0..n-1, with bit e of mask
// standing for element e. An empty set counts as met. For n = 3 and the sets {} and {2}, mask 4
// meets both, so the answer is 1.
int brute_force(int n, const std::vector<std::vector<int>>& sets) {
  int best = n + 1;
  for (unsigned mask = 0; mask < (1u << n); ++mask) {
    bool all = true;
    for (const auto& s : sets) {
      bool met = s.empty();
      for (int e : s) met = met || ((mask >> e) & 1u);
      all = all && met;
    }
    if (all) best = std::min(best, __builtin_popcount(mask));
  }
  return best;
}

TEST(HittingSet, MatchesExhaustiveSearch) {
  std::mt19937 rng(21);
  for (int round = 0; round < 300; ++round) {
    int n = 1 + round % 12;
    std::vector<std::vector<int>> sets(static_cast<std::size_t>(1 + rng() % 15));
    for (auto& s : sets) {
      // One to four draws with repetition, so a set may hold the same element twice.
      for (int k = 0, size = 1 + static_cast<int>(rng() % 4); k < size; ++k)
        s.push_back(static_cast<int>(rng() % static_cast<unsigned>(n)));
    }
    thitting_set h = minimum_hitting_set(n, sets, tdeadline{});
    ASSERT_TRUE(h.optimal()) << round;
    ASSERT_EQ(static_cast<int>(h.chosen.size()), brute_force(n, sets)) << round;
    for (const auto& s : sets) {
      bool met = false;
      // binary_search needs chosen in ascending order, so this check relies on the result being
      // sorted.
      for (int e : s) met = met || std::binary_search(h.chosen.begin(), h.chosen.end(), e);
      ASSERT_TRUE(met) << round;
    }
  }
}

TEST(HittingSet, EmptyFamilyAndEmptySets) {
  EXPECT_TRUE(minimum_hitting_set(3, {}, tdeadline{}).chosen.empty());
  thitting_set h = minimum_hitting_set(3, {{}, {2}}, tdeadline{});
  EXPECT_EQ(h.chosen, (std::vector<int>{2}));
}

}  // namespace
