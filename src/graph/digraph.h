// A directed graph on the vertices 0..n-1 that shrinks as vertices and edges
// are removed: the working graph of the feedback vertex set solver.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

class tdigraph {
 public:
  using tvertices = absl::flat_hash_set<int>;

  explicit tdigraph(int n = 0)
      : out_(static_cast<std::size_t>(n)),
        in_(static_cast<std::size_t>(n)),
        alive_(static_cast<std::size_t>(n), true),
        live_(n) {}

  int size() const { return static_cast<int>(alive_.size()); }  // vertices ever, alive or not
  int live() const { return live_; }
  bool alive(int v) const { return alive_[static_cast<std::size_t>(v)]; }
  const tvertices& out(int v) const { return out_[static_cast<std::size_t>(v)]; }
  const tvertices& in(int v) const { return in_[static_cast<std::size_t>(v)]; }
  bool has_edge(int u, int v) const { return out(u).contains(v); }
  // Edges both ways between u and v (u != v).
  bool two_way(int u, int v) const { return u != v && has_edge(u, v) && has_edge(v, u); }
  std::size_t edges() const;

  void add_edge(int u, int v);
  void remove_edge(int u, int v);
  // Removes v with its edges.
  void remove_vertex(int v);
  // The live vertices, ascending.
  std::vector<int> vertices() const;

 private:
  std::vector<tvertices> out_, in_;
  std::vector<bool> alive_;
  int live_ = 0;
};

// The strongly connected components of the live vertices (Tarjan 1972,
// iterative; O(n + m)), each as its vertices.
std::vector<std::vector<int>> strong_components(const tdigraph& g);

// Whether the graph with the vertices marked in `removed` taken out has no
// cycle; self-loops count as cycles unless `ignore_self_loops`.  Kahn's
// topological sort, O(n + m).
bool acyclic_without(int n, const std::vector<std::pair<int, int>>& edges, const std::vector<bool>& removed,
                     bool ignore_self_loops = false);
