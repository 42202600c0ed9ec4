/*
 * Closes in on the smallest hitting set from both sides. The family is first tidied, then a greedy
 * set bounds the size from above and a packing from below; if they meet, no solver is built.
 * Otherwise one solver is asked repeatedly for a set no larger than the lower bound, which rises
 * by one at each refusal.
 */
#include "graph/hitting_set.h"

#include <algorithm>

#include "graph/sat_stop.h"
#include "graph/totalizer.h"

namespace {

// Needs non-empty sets: an empty one would never be met and the loop would not end.
std::vector<int> greedy(int n, const std::vector<std::vector<int>>& sets) {
  std::vector<std::vector<int>> member_of(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < sets.size(); ++i) {
    for (int e : sets[i]) member_of[static_cast<std::size_t>(e)].push_back(static_cast<int>(i));
  }
  std::vector<bool> met(sets.size(), false);
  std::vector<int> count(static_cast<std::size_t>(n));
  for (int e = 0; e < n; ++e)
    count[static_cast<std::size_t>(e)] = static_cast<int>(member_of[static_cast<std::size_t>(e)].size());
  std::vector<int> chosen;
  std::size_t left = sets.size();
  while (left > 0) {
    int best = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
    chosen.push_back(best);
    for (int i : member_of[static_cast<std::size_t>(best)]) {
      if (met[static_cast<std::size_t>(i)]) continue;
      met[static_cast<std::size_t>(i)] = true;
      --left;
      // Counts cover unmet sets only, so an element already chosen falls to 0 and is not picked
      // again.
      for (int e : sets[static_cast<std::size_t>(i)]) --count[static_cast<std::size_t>(e)];
    }
  }
  // Give back the elements whose sets all have another chosen element.
  std::vector<int> hits(sets.size(), 0);
  std::vector<bool> in(static_cast<std::size_t>(n), false);
  for (int e : chosen) {
    in[static_cast<std::size_t>(e)] = true;
    for (int i : member_of[static_cast<std::size_t>(e)]) ++hits[static_cast<std::size_t>(i)];
  }
  std::vector<int> kept;
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
    const auto& of = member_of[static_cast<std::size_t>(*it)];
    // Hits drop at once, so two elements that cover for each other are not both given back. For
    // {0,1}, {0,2}, {1,3}, {2,4} the choice is 0, 1, 2; then 2 and 1 stay and 0 goes.
    if (std::all_of(of.begin(), of.end(), [&](int i) { return hits[static_cast<std::size_t>(i)] > 1; })) {
      for (int i : of) --hits[static_cast<std::size_t>(i)];
    } else {
      kept.push_back(*it);
    }
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

// Disjoint sets each need an element of their own, so their number is a lower bound. Small sets go
// first as they block fewer others.
int disjoint_sets(int n, std::vector<std::vector<int>> sets) {
  std::sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  std::vector<bool> used(static_cast<std::size_t>(n), false);
  int count = 0;
  for (const auto& s : sets) {
    if (std::any_of(s.begin(), s.end(), [&](int e) { return used[static_cast<std::size_t>(e)]; })) continue;
    for (int e : s) used[static_cast<std::size_t>(e)] = true;
    ++count;
  }
  return count;
}

}  // namespace

thitting_set minimum_hitting_set(int n, const std::vector<std::vector<int>>& given, const tdeadline& deadline) {
  std::vector<std::vector<int>> sets;
  for (auto s : given) {
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
    if (!s.empty()) sets.push_back(std::move(s));
  }
  std::sort(sets.begin(), sets.end());
  sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
  thitting_set res;
  if (sets.empty()) return res;
  res.chosen = greedy(n, sets);
  res.lower = disjoint_sets(n, sets);
  if (res.optimal()) return res;

  CaDiCaL::Solver s;
  tsat_stop stop(deadline);
  s.connect_terminator(&stop);
  for (const auto& set : sets) {
    // Element e is variable e + 1, because 0 ends a clause.
    for (int e : set) s.add(e + 1);
    s.add(0);
  }
  std::vector<int> lits(static_cast<std::size_t>(n));
  for (int e = 0; e < n; ++e) lits[static_cast<std::size_t>(e)] = e + 1;
  int next_var = n + 1;
  const std::vector<int> at_least = add_totalizer(s, lits, res.chosen.size(), next_var);
  while (!res.optimal() && !deadline.passed()) {
    // Forbids more than `lower` elements, for this call alone, so the solver is reused as the
    // bound moves. With 5 chosen and `lower` 3 it asks for at most 3; a refusal makes it 4, and a
    // set of 4 then ends the loop.
    s.assume(-at_least[static_cast<std::size_t>(res.lower)]);
    int r = s.solve();
    if (r == 20) {
      ++res.lower;
      continue;
    }
    // 10 means satisfiable and 20 unsatisfiable; anything else is a stopped search, which keeps
    // the bounds reached so far.
    if (r != 10) break;
    std::vector<int> chosen;
    for (int e = 0; e < n; ++e) {
      if (s.val(e + 1) > 0) chosen.push_back(e);
    }
    res.chosen = chosen;  // every set is a clause: a hitting set, of at most `lower`
  }
  // `stop` is destroyed before `s`, so the solver must let go of it first.
  s.disconnect_terminator();
  return res;
}
