// Minimum hitting set: the fewest elements that meet every one of a family
// of sets (NP-hard).  A greedy choice (the element in most unmet sets, then
// unneeded elements given back) gives the first upper bound, a packing of
// disjoint sets the first lower bound, and incremental SAT (CaDiCaL) with
// one clause per set and a totalizer over the elements searches bottom up
// for the optimum, as for the feedback vertex sets (graph/sat_fvs.h).
#pragma once

#include <vector>

#include "graph/deadline.h"

struct thitting_set {
  std::vector<int> chosen;  // ascending
  int lower = 0;            // no hitting set is smaller
  bool optimal() const { return lower >= static_cast<int>(chosen.size()); }
};

// The sets hold elements 0..n-1; an empty set cannot be met and is left out.
thitting_set minimum_hitting_set(int n, const std::vector<std::vector<int>>& sets, const tdeadline& deadline);
