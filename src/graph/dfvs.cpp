#include "graph/dfvs.h"

#include <algorithm>
#include <stdexcept>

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
  std::vector<int> local(static_cast<std::size_t>(n), -1);
  for (const auto& comp : comps) {
    res.largest_component = std::max(res.largest_component, comp.size());
    for (std::size_t i = 0; i < comp.size(); ++i) local[static_cast<std::size_t>(comp[i])] = static_cast<int>(i);
    tedges inner;
    for (int u : comp) {
      for (int v : g.out(u)) {
        int lv = local[static_cast<std::size_t>(v)];
        if (lv >= 0) inner.emplace_back(local[static_cast<std::size_t>(u)], lv);
      }
    }
    std::sort(inner.begin(), inner.end());
    const int m = static_cast<int>(comp.size());
    std::vector<int> start = greedy_fvs(m, inner, std::vector<bool>(comp.size(), false));
    int lower = disjoint_cycles(out_lists(m, inner));
    texact_fvs part = opt.search == tfvs_options::tsearch::sat
                          ? sat_fvs(m, inner, start, lower, deadline)
                          : ilp_fvs(m, inner, start, lower, deadline, tilp_limits{opt.ilp_rounds});
    for (int v : part.solution) solution.push_back(comp[static_cast<std::size_t>(v)]);
    res.lower += std::min(part.lower, static_cast<int>(part.solution.size()));
    for (int u : comp) local[static_cast<std::size_t>(u)] = -1;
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
