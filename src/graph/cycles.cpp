/*
 * Finds short cycles in directed graphs and, from them or by greedy choice, vertex sets that break
 * cycles and counts of disjoint cycles. Graphs come as edge lists or as out lists with vertices
 * numbered from 0, and a `removed` mask hides vertices without rebuilding the lists. One
 * breadth-first search serves both cycle listings, and disjoint_cycles() repeats the thinner
 * listing until no cycle is left. greedy_fvs() instead works on a graph of its own that it shrinks
 * step by step.
 */
#include "graph/cycles.h"

#include <algorithm>
#include <set>

#include "graph/digraph.h"
#include "graph/reductions.h"

std::vector<std::vector<int>> out_lists(int n, const tedges& edges) {
  std::vector<std::vector<int>> out(static_cast<std::size_t>(n));
  for (auto [u, v] : edges) out[static_cast<std::size_t>(u)].push_back(v);
  return out;
}

namespace {

// The shortest cycle through `v` in the graph without `removed`, or empty.
std::vector<int> shortest_cycle_through(const std::vector<std::vector<int>>& out, const std::vector<bool>& removed,
                                        int v, std::vector<int>& parent, std::vector<int>& seen, int stamp) {
  std::vector<int> frontier = {v}, next;
  // An entry of `seen` counts only when it equals the stamp, so the arrays are reused without
  // clearing. Each search on the same arrays needs a new stamp; the callers pass v, which differs
  // each time and from the initial -1.
  seen[static_cast<std::size_t>(v)] = stamp;
  while (!frontier.empty()) {
    next.clear();
    for (int u : frontier) {
      for (int w : out[static_cast<std::size_t>(u)]) {
        if (removed[static_cast<std::size_t>(w)]) continue;
        // The search goes level by level, so the first edge back to v closes a shortest cycle. The
        // vertices are returned against the edges with v last: 0 -> 1 -> 2 -> 0 from 0 gives 2, 1,
        // 0. A self-loop gives just v.
        if (w == v) {
          std::vector<int> cycle;
          for (int x = u; x != v; x = parent[static_cast<std::size_t>(x)]) cycle.push_back(x);
          cycle.push_back(v);
          return cycle;
        }
        if (seen[static_cast<std::size_t>(w)] == stamp) continue;
        seen[static_cast<std::size_t>(w)] = stamp;
        parent[static_cast<std::size_t>(w)] = u;
        next.push_back(w);
      }
    }
    std::swap(frontier, next);
  }
  return {};
}

}  // namespace

// Gives a shortest cycle for each start vertex not yet on a listed one, up to `at_most` cycles.
// Without that cap, each vertex that lies on a cycle is on at least one cycle of the result.
std::vector<std::vector<int>> short_cycles(const std::vector<std::vector<int>>& out, const std::vector<bool>& removed,
                                           std::size_t at_most) {
  const int n = static_cast<int>(out.size());
  // Only vertices of strong components with a cycle can lie on one.
  tdigraph g(n);
  for (int u = 0; u < n; ++u) {
    if (removed[static_cast<std::size_t>(u)]) {
      g.remove_vertex(u);
      continue;
    }
  }
  for (int u = 0; u < n; ++u) {
    if (removed[static_cast<std::size_t>(u)]) continue;
    for (int w : out[static_cast<std::size_t>(u)]) {
      if (!removed[static_cast<std::size_t>(w)]) g.add_edge(u, w);
    }
  }
  std::vector<bool> cyclic(static_cast<std::size_t>(n), false);
  for (const auto& comp : strong_components(g)) {
    // A component of one vertex has a cycle only through a self-loop.
    if (comp.size() > 1 || g.has_edge(comp[0], comp[0])) {
      for (int v : comp) cyclic[static_cast<std::size_t>(v)] = true;
    }
  }
  std::vector<std::vector<int>> cycles;
  std::vector<int> parent(static_cast<std::size_t>(n), -1), seen(static_cast<std::size_t>(n), -1);
  std::vector<bool> covered(static_cast<std::size_t>(n), false);
  for (int v = 0; v < n && cycles.size() < at_most; ++v) {
    // Covered vertices are skipped as starts but may still be passed through, so the listed cycles
    // can share vertices.
    if (!cyclic[static_cast<std::size_t>(v)] || covered[static_cast<std::size_t>(v)]) continue;
    std::vector<int> c = shortest_cycle_through(out, removed, v, parent, seen, v);
    for (int x : c) covered[static_cast<std::size_t>(x)] = true;
    if (!c.empty()) cycles.push_back(std::move(c));
  }
  return cycles;
}

// Searches from each vertex that is not removed, so it lists more cycles than short_cycles() at
// the cost of a full set of searches.
std::vector<std::vector<int>> shortest_cycles_everywhere(const std::vector<std::vector<int>>& out,
                                                         const std::vector<bool>& removed) {
  const int n = static_cast<int>(out.size());
  std::vector<std::vector<int>> cycles;
  std::set<std::vector<int>> known;
  std::vector<int> parent(static_cast<std::size_t>(n), -1), seen(static_cast<std::size_t>(n), -1);
  for (int v = 0; v < n; ++v) {
    if (removed[static_cast<std::size_t>(v)]) continue;
    std::vector<int> c = shortest_cycle_through(out, removed, v, parent, seen, v);
    if (c.empty()) continue;
    // Sorted so that one cycle found from several starts is kept once. The result is therefore a
    // vertex set, not a path, and two cycles over the same vertices count as one.
    std::sort(c.begin(), c.end());
    if (known.insert(c).second) cycles.push_back(std::move(c));
  }
  return cycles;
}

std::vector<int> greedy_fvs(int n, const tedges& edges, const std::vector<bool>& removed) {
  tdigraph g(n);
  for (int v = 0; v < n; ++v) {
    if (removed[static_cast<std::size_t>(v)]) g.remove_vertex(v);
  }
  for (auto [u, v] : edges) {
    if (!removed[static_cast<std::size_t>(u)] && !removed[static_cast<std::size_t>(v)]) g.add_edge(u, v);
  }
  std::vector<int> chosen;
  for (;;) {
    // Reduced again before each choice, because removing a vertex can make further reductions
    // possible.
    reduce_graph(g, chosen);
    if (g.live() == 0) break;
    int best = -1;
    long long best_score = -1;
    for (int v : g.vertices()) {
      // The product counts the pairs of incoming and outgoing edges, a measure of the paths
      // through v. Starting best_score at -1 lets even a score of 0 be chosen; ties go to the
      // vertex visited first.
      long long s = static_cast<long long>(g.in(v).size()) * static_cast<long long>(g.out(v).size());
      if (s > best_score) best_score = s, best = v;
    }
    chosen.push_back(best);
    g.remove_vertex(best);
  }
  // Give back what is not needed, most recent choices first.
  std::vector<bool> out_set = removed;
  for (int v : chosen) out_set[static_cast<std::size_t>(v)] = true;
  std::vector<int> kept;
  // Each choice is put back on trial and stays out of the result if the graph is still acyclic.
  // The set only shrinks, so a vertex found necessary once remains necessary, and no single vertex
  // of the result can be spared.
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
    out_set[static_cast<std::size_t>(*it)] = false;
    if (acyclic_without(n, edges, out_set)) continue;
    out_set[static_cast<std::size_t>(*it)] = true;
    kept.push_back(*it);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

// The cycles counted share no vertex, so any set that breaks all cycles needs at least this many
// vertices. The greedy order means that more disjoint cycles may exist.
int disjoint_cycles(const std::vector<std::vector<int>>& out) {
  std::vector<bool> removed(out.size(), false);
  int count = 0;
  for (;;) {
    auto cycles = short_cycles(out, removed);
    if (cycles.empty()) return count;
    // The shortest of them first; the others may share its vertices.
    std::sort(cycles.begin(), cycles.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    for (const auto& c : cycles) {
      // A cycle counted earlier in this round may have used one of these vertices. With cycles 0,
      // 1 and 1, 2, 3 the second is skipped, and 2 and 3 stay for the next round. The first cycle
      // is never skipped, so each round makes progress.
      if (std::any_of(c.begin(), c.end(), [&](int v) { return removed[static_cast<std::size_t>(v)]; })) continue;
      for (int v : c) removed[static_cast<std::size_t>(v)] = true;
      ++count;
    }
  }
}
