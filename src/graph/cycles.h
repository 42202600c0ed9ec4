// Cycle searches on a small graph given by its edge list.
#pragma once

#include <utility>
#include <vector>

using tedges = std::vector<std::pair<int, int>>;

// Adjacency lists of the vertices 0..n-1.
std::vector<std::vector<int>> out_lists(int n, const tedges& edges);

// Short cycles of the graph without the vertices marked in `removed`: for
// each vertex on a cycle that no cycle found so far passes, the shortest
// cycle through it (breadth-first search, O(n + m) each).  Each cycle is
// given by its vertices.  Empty exactly when that graph has no cycle.
std::vector<std::vector<int>> short_cycles(const std::vector<std::vector<int>>& out, const std::vector<bool>& removed,
                                           std::size_t at_most = static_cast<std::size_t>(-1));

// For every vertex on a cycle of the graph without `removed`, the shortest
// cycle through it, each cycle once (as its vertices, ascending), in the
// order of their first vertex found.  O(n (n + m)).
std::vector<std::vector<int>> shortest_cycles_everywhere(const std::vector<std::vector<int>>& out,
                                                         const std::vector<bool>& removed);

// A feedback vertex set found greedily: the reductions, then the vertex with
// the greatest product of in- and out-degree, again and again; vertices of
// the result whose return would close no cycle are given back.  O(n (n + m))
// in the worst case.
std::vector<int> greedy_fvs(int n, const tedges& edges, const std::vector<bool>& removed);

// Lower bound: the number of vertex-disjoint cycles found by taking short
// cycles one after the other.
int disjoint_cycles(const std::vector<std::vector<int>>& out);
