#include "graph/dfvs.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "common/parts.h"
#include "graph/deadline.h"
#include "graph/digraph.h"
#include "graph/ilp_fvs.h"
#include "graph/sat_fvs.h"

tfvs_result minimum_fvs(int n, const tedges& edges, const tfvs_options& opt) {
  const tdeadline deadline = tdeadline::after(opt.time_limit);
  tfvs_result res;
  tdigraph g(n);
  for (auto [u, v] : edges) {
    if (u == v && opt.keep_self_loops) continue;
    g.add_edge(u, v);
  }
  std::vector<int> solution;
  res.reductions = reduce_graph(g, solution);
  res.forced = solution.size();
  res.kernel_vertices = static_cast<std::size_t>(g.live());
  res.kernel_edges = g.edges();
  res.lower = static_cast<int>(solution.size());

  auto comps = strong_components(g);
  std::erase_if(comps, [&](const std::vector<int>& c) { return c.size() == 1 && !g.has_edge(c[0], c[0]); });
  std::stable_sort(comps.begin(), comps.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  res.components = comps.size();
  // The components are independent: each one's search sees its own graph
  // alone, so they run side by side and the answer is the same whatever the
  // number of threads.
  std::vector<tedges> inner(comps.size());
  std::vector<int> local(static_cast<std::size_t>(n), -1);
  for (std::size_t c = 0; c < comps.size(); ++c) {
    const auto& comp = comps[c];
    res.largest_component = std::max(res.largest_component, comp.size());
    for (std::size_t i = 0; i < comp.size(); ++i) local[static_cast<std::size_t>(comp[i])] = static_cast<int>(i);
    for (int u : comp) {
      for (int v : g.out(u)) {
        int lv = local[static_cast<std::size_t>(v)];
        if (lv >= 0) inner[c].emplace_back(local[static_cast<std::size_t>(u)], lv);
      }
    }
    std::sort(inner[c].begin(), inner[c].end());
    for (int u : comp) local[static_cast<std::size_t>(u)] = -1;
  }
  std::vector<texact_fvs> parts(comps.size());
  std::atomic<std::size_t> next{0};
  const unsigned threads = threads_for(comps.size(), 2, static_cast<unsigned>(comps.size()));
  run_parts(threads, [&](unsigned) {
    // The largest components first (they end the list), so that a long one
    // does not start last.
    for (std::size_t k; (k = next.fetch_add(1)) < comps.size();) {
      const std::size_t c = comps.size() - 1 - k;
      const int m = static_cast<int>(comps[c].size());
      // The relaxation's bound before the greedy start, which takes longer
      // on a large component: a search stopped early has it as well.
      const bool ilp = opt.search == tfvs_options::tsearch::ilp;
      const int relaxed = ilp && !deadline.passed() ? relaxation_bound(m, inner[c]) : 0;
      std::vector<int> start = greedy_fvs(m, inner[c], std::vector<bool>(comps[c].size(), false));
      int lower = std::max(relaxed, disjoint_cycles(out_lists(m, inner[c])));
      parts[c] = ilp ? ilp_fvs(m, inner[c], start, lower, deadline, tilp_limits{opt.ilp_rounds})
                     : sat_fvs(m, inner[c], start, lower, deadline);
    }
  });
  for (std::size_t c = 0; c < comps.size(); ++c) {
    for (int v : parts[c].solution) solution.push_back(comps[c][static_cast<std::size_t>(v)]);
    res.lower += std::min(parts[c].lower, static_cast<int>(parts[c].solution.size()));
  }
  std::sort(solution.begin(), solution.end());
  std::vector<bool> taken(static_cast<std::size_t>(n), false);
  for (int v : solution) taken[static_cast<std::size_t>(v)] = true;
  if (!acyclic_without(n, edges, taken, opt.keep_self_loops)) {
    throw std::logic_error("feedback vertex set leaves a cycle");
  }
  res.solution = std::move(solution);
  return res;
}
