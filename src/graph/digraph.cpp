/*
 * Keeps each edge twice, in the out-set of its tail and the in-set of its head, so that removing a
 * vertex touches its neighbours alone. A removed vertex keeps its number and loses its edges, so
 * indices held by callers stay valid. The component search walks the live vertices of this
 * structure, while the acyclicity test works from a plain edge list and can check a result
 * independently of it.
 */
#include "graph/digraph.h"

#include <algorithm>

std::size_t tdigraph::edges() const {
  std::size_t m = 0;
  for (std::size_t v = 0; v < out_.size(); ++v) {
    if (alive_[v]) m += out_[v].size();
  }
  return m;
}

void tdigraph::add_edge(int u, int v) {
  out_[static_cast<std::size_t>(u)].insert(v);
  in_[static_cast<std::size_t>(v)].insert(u);
}

void tdigraph::remove_edge(int u, int v) {
  out_[static_cast<std::size_t>(u)].erase(v);
  in_[static_cast<std::size_t>(v)].erase(u);
}

void tdigraph::remove_vertex(int v) {
  auto i = static_cast<std::size_t>(v);
  // A second removal changes nothing, so live_ drops once per vertex.
  if (!alive_[i]) return;
  for (int w : out_[i]) {
    // A self-loop is skipped here because both sets of v are cleared below.
    if (w != v) in_[static_cast<std::size_t>(w)].erase(v);
  }
  for (int w : in_[i]) {
    if (w != v) out_[static_cast<std::size_t>(w)].erase(v);
  }
  out_[i].clear();
  in_[i].clear();
  alive_[i] = false;
  --live_;
}

std::vector<int> tdigraph::vertices() const {
  std::vector<int> vs;
  vs.reserve(static_cast<std::size_t>(live_));
  for (int v = 0; v < size(); ++v) {
    if (alive(v)) vs.push_back(v);
  }
  return vs;
}

std::vector<std::vector<int>> strong_components(const tdigraph& g) {
  const int n = g.size();
  std::vector<int> index(static_cast<std::size_t>(n), -1), low(static_cast<std::size_t>(n), 0);
  std::vector<bool> on_stack(static_cast<std::size_t>(n), false);
  std::vector<int> stack;
  std::vector<std::vector<int>> comps;
  // Each frame: the vertex and its successors still to visit.
  struct tframe {
    int v;
    std::vector<int> next;
    std::size_t at = 0;
  };
  std::vector<tframe> frames;
  int counter = 0;
  for (int root = 0; root < n; ++root) {
    if (!g.alive(root) || index[static_cast<std::size_t>(root)] >= 0) continue;
    // Successors are copied and sorted, since the hash set's own order is not fixed and would make
    // the order of components vary.
    auto open = [&](int v) {
      index[static_cast<std::size_t>(v)] = low[static_cast<std::size_t>(v)] = counter++;
      stack.push_back(v);
      on_stack[static_cast<std::size_t>(v)] = true;
      tframe f{v, {g.out(v).begin(), g.out(v).end()}};
      std::sort(f.next.begin(), f.next.end());
      frames.push_back(std::move(f));
    };
    open(root);
    while (!frames.empty()) {
      tframe& f = frames.back();
      if (f.at < f.next.size()) {
        int w = f.next[f.at++];
        auto wi = static_cast<std::size_t>(w);
        if (index[wi] < 0) {
          // This may reallocate `frames` and leave `f` dangling, so `f.at` has already advanced
          // and `f` is not used again in this pass.
          open(w);
        } else if (on_stack[wi]) {
          // A visited vertex off the stack belongs to a finished component and must not lower v.
          low[static_cast<std::size_t>(f.v)] = std::min(low[static_cast<std::size_t>(f.v)], index[wi]);
        }
        continue;
      }
      int v = f.v;
      auto vi = static_cast<std::size_t>(v);
      frames.pop_back();
      if (!frames.empty()) {
        auto pi = static_cast<std::size_t>(frames.back().v);
        low[pi] = std::min(low[pi], low[vi]);
      }
      // v is the first-visited vertex of its component, which lies on the stack from v upwards.
      // With 0->1, 1->0 and 1->2, {2} closes first, then 1 passes low 0 to its parent and {0, 1}
      // closes at 0.
      if (low[vi] == index[vi]) {
        std::vector<int> comp;
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[static_cast<std::size_t>(w)] = false;
          comp.push_back(w);
        } while (w != v);
        std::sort(comp.begin(), comp.end());
        comps.push_back(std::move(comp));
      }
    }
  }
  return comps;
}

bool acyclic_without(int n, const std::vector<std::pair<int, int>>& edges, const std::vector<bool>& removed,
                     bool ignore_self_loops) {
  std::vector<int> indeg(static_cast<std::size_t>(n), 0);
  std::vector<std::vector<int>> out(static_cast<std::size_t>(n));
  for (auto [u, v] : edges) {
    if (removed[static_cast<std::size_t>(u)] || removed[static_cast<std::size_t>(v)]) continue;
    if (u == v) {
      if (ignore_self_loops) continue;
      return false;
    }
    out[static_cast<std::size_t>(u)].push_back(v);
    // A repeated edge is counted here and listed in `out` as often, so the two cancel out.
    ++indeg[static_cast<std::size_t>(v)];
  }
  std::vector<int> ready;
  int left = 0;
  for (int v = 0; v < n; ++v) {
    if (removed[static_cast<std::size_t>(v)]) continue;
    ++left;
    if (indeg[static_cast<std::size_t>(v)] == 0) ready.push_back(v);
  }
  while (!ready.empty()) {
    int v = ready.back();
    ready.pop_back();
    --left;
    for (int w : out[static_cast<std::size_t>(v)]) {
      if (--indeg[static_cast<std::size_t>(w)] == 0) ready.push_back(w);
    }
  }
  // Vertices on a cycle, or reachable from one, never become ready: 0->1, 1->2, 2->1 leaves 2.
  return left == 0;
}
