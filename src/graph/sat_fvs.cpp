/*
 * Narrows the gap between a known solution and a lower bound by repeated calls to one incremental
 * solver. It loads the short cycles and the counter first, then lets each answer either raise the
 * bound or supply a candidate set to check against the graph. The loop ends when the two meet, a
 * candidate breaks all cycles, or time runs out.
 */
#include "graph/sat_fvs.h"

#include <algorithm>

#include <cadical.hpp>

#include "graph/digraph.h"
#include "graph/sat_stop.h"
#include "graph/totalizer.h"

texact_fvs sat_fvs(int n, const tedges& edges, std::vector<int> start, int lower, const tdeadline& deadline) {
  texact_fvs res;
  std::sort(start.begin(), start.end());
  res.solution = std::move(start);
  res.lower = lower;
  if (res.optimal() || n == 0) return res;

  const auto out = out_lists(n, edges);
  CaDiCaL::Solver s;
  tsat_stop stop(deadline);
  s.connect_terminator(&stop);
  // Variables start at 1, because 0 ends a clause.
  auto var = [](int v) { return v + 1; };
  auto add_cycle = [&](const std::vector<int>& c) {
    for (int v : c) s.add(var(v));
    s.add(0);
  };
  std::vector<bool> none(static_cast<std::size_t>(n), false);
  for (const auto& c : short_cycles(out, none)) add_cycle(c);
  for (auto [u, v] : edges) {
    // u < v adds each two-way pair once; the binary search needs ascending out lists.
    if (u < v &&
        std::binary_search(out[static_cast<std::size_t>(v)].begin(), out[static_cast<std::size_t>(v)].end(), u)) {
      add_cycle({u, v});
    }
  }
  int next_var = n + 1;
  std::vector<int> lits(static_cast<std::size_t>(n));
  for (int v = 0; v < n; ++v) lits[static_cast<std::size_t>(v)] = var(v);
  const std::vector<int> at_least = add_totalizer(s, lits, res.solution.size(), next_var);

  while (!res.optimal()) {
    if (deadline.passed()) break;
    // At most `lower` taken: not "at least lower+1".
    s.assume(-at_least[static_cast<std::size_t>(res.lower)]);
    int r = s.solve();
    if (r == 20) {
      ++res.lower;
      continue;
    }
    if (r != 10) break;  // stopped by the deadline
    std::vector<bool> taken(static_cast<std::size_t>(n), false);
    std::vector<int> chosen;
    for (int v = 0; v < n; ++v) {
      if (s.val(var(v)) > 0) {
        taken[static_cast<std::size_t>(v)] = true;
        chosen.push_back(v);
      }
    }
    auto cycles = short_cycles(out, taken);
    if (cycles.empty()) {
      // At most `lower` vertices were taken, so optimal() now holds.
      res.solution = chosen;
      break;
    }
    // These cycles avoid all taken vertices, so their clauses exclude this model and the next call
    // must differ.
    for (const auto& c : cycles) add_cycle(c);
    // The rest of the graph broken greedily may beat the best known set.
    std::vector<int> more = greedy_fvs(n, edges, taken);
    if (chosen.size() + more.size() < res.solution.size()) {
      chosen.insert(chosen.end(), more.begin(), more.end());
      std::sort(chosen.begin(), chosen.end());
      res.solution = chosen;
    }
  }
  // `stop` is destroyed before `s`, being declared later, so the solver must let go of it first.
  s.disconnect_terminator();
  return res;
}
