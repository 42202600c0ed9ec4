/*
 * Shrinks a directed graph in place by draining a queue of vertices through cheap local rules,
 * then running the passes over the whole graph, until a round of passes changes nothing. Each
 * removal queues the vertices whose edges it touched, so the local rules look again only where
 * something changed. Vertices that must be in the solution are appended to the caller's vector as
 * they leave the graph.
 */
#include "graph/reductions.h"

#include <algorithm>
#include <deque>

namespace {

class treducer {
 public:
  treducer(tdigraph& g, std::vector<int>& forced)
      : g_(g), forced_(forced), queued_(static_cast<std::size_t>(g.size()), false) {}

  treduction_counts run() {
    for (int v : g_.vertices()) push(v);
    for (;;) {
      local_rules();
      // Summed rather than joined with ||, so each pass runs in each round. A sum of 0 also means
      // that nothing was queued.
      if (pie() + core() + dome() == 0) break;
    }
    return counts_;
  }

 private:
  void push(int v) {
    if (!g_.alive(v) || queued_[static_cast<std::size_t>(v)]) return;
    queued_[static_cast<std::size_t>(v)] = true;
    queue_.push_back(v);
  }
  // In ascending order, as everywhere here: the hash sets' order changes
  // from run to run, and the rules' results must not.
  void push_neighbours(int v) {
    for (int w : sorted(g_.out(v))) push(w);
    for (int w : sorted(g_.in(v))) push(w);
  }
  static std::vector<int> sorted(const tdigraph::tvertices& s) {
    std::vector<int> v(s.begin(), s.end());
    std::sort(v.begin(), v.end());
    return v;
  }
  void drop(int v) {
    // Queued before the removal, while v's edge sets still name its neighbours.
    push_neighbours(v);
    g_.remove_vertex(v);
  }
  void force(int v) {
    forced_.push_back(v);
    drop(v);
  }

  void local_rules() {
    while (!queue_.empty()) {
      int v = queue_.front();
      queue_.pop_front();
      // Cleared before the rules run, so that a later change can queue v again. A queued vertex
      // may have been removed meanwhile, hence the test that follows.
      queued_[static_cast<std::size_t>(v)] = false;
      if (!g_.alive(v)) continue;
      if (g_.has_edge(v, v)) {
        ++counts_.self_loops;
        force(v);
      } else if (g_.in(v).empty() || g_.out(v).empty()) {
        ++counts_.dropped;
        drop(v);
      } else if (g_.in(v).size() == 1) {
        // Self-loops were handled above, so u differs from v. Both u and the successors are copied
        // out before v goes. If u is also a successor, the merge gives it a self-loop: in 0 -> 1
        // -> 0, merging 0 leaves 1 -> 1, and 1 is forced next.
        int u = *g_.in(v).begin();
        std::vector<int> succ = sorted(g_.out(v));
        ++counts_.merged;
        drop(v);
        for (int w : succ) g_.add_edge(u, w);
        push(u);
      } else if (g_.out(v).size() == 1) {
        int w = *g_.out(v).begin();
        std::vector<int> pred = sorted(g_.in(v));
        ++counts_.merged;
        drop(v);
        for (int u : pred) g_.add_edge(u, w);
        push(w);
      }
    }
  }

  int pie() {
    // Same vertex numbers as g_, with dead vertices removed, so comp can be indexed by either
    // graph's vertices.
    tdigraph oneway(g_.size());
    for (int v = 0; v < g_.size(); ++v) {
      if (!g_.alive(v)) oneway.remove_vertex(v);
    }
    for (int u : g_.vertices()) {
      for (int v : g_.out(u)) {
        if (!g_.has_edge(v, u)) oneway.add_edge(u, v);
      }
    }
    std::vector<int> comp(static_cast<std::size_t>(g_.size()), -1);
    auto comps = strong_components(oneway);
    for (std::size_t c = 0; c < comps.size(); ++c) {
      for (int v : comps[c]) comp[static_cast<std::size_t>(v)] = static_cast<int>(c);
    }
    int removed = 0;
    for (int u : oneway.vertices()) {
      // Walks the copy while g_ changes. Removing edges between components leaves the components
      // as they are, so one computation serves the whole pass: with 0 -> 1 -> 2 -> 0 and 2 -> 3,
      // only 2 -> 3 goes.
      for (int v : sorted(oneway.out(u))) {
        if (comp[static_cast<std::size_t>(u)] != comp[static_cast<std::size_t>(v)]) {
          g_.remove_edge(u, v);
          push(u);
          push(v);
          ++removed;
        }
      }
    }
    counts_.pie += removed;
    return removed;
  }

  // Vertices with only pi-edges whose neighbours form a pi-clique.
  int core() {
    int found = 0;
    for (int v : g_.vertices()) {
      // An earlier find in this loop may have removed v. Equal degrees, with each successor also a
      // predecessor, make the two edge sets the same. The cap of 64 keeps the clique test to at
      // most 2016 pairs.
      if (!g_.alive(v) || g_.out(v).size() != g_.in(v).size() || g_.out(v).size() > 64) continue;
      std::vector<int> nb(g_.out(v).begin(), g_.out(v).end());
      // A vertex left without edges by an earlier find passes as an empty clique: it forces
      // nothing and is dropped.
      bool clique = std::all_of(nb.begin(), nb.end(), [&](int w) { return g_.has_edge(w, v); });
      for (std::size_t i = 0; clique && i < nb.size(); ++i) {
        for (std::size_t j = i + 1; clique && j < nb.size(); ++j) clique = g_.two_way(nb[i], nb[j]);
      }
      if (!clique) continue;
      ++found;
      ++counts_.core;
      std::sort(nb.begin(), nb.end());
      for (int w : nb) force(w);
      drop(v);
    }
    if (found) local_rules();
    return found;
  }

  bool subset_oneway_preds(int u, int v) const {
    // Two-way predecessors are skipped, so a u without one-way predecessors passes at once.
    for (int p : g_.in(u)) {
      if (!g_.has_edge(u, p) && !g_.has_edge(p, v)) return false;
    }
    return true;
  }
  bool subset_oneway_succs(int v, int u) const {
    for (int s : g_.out(v)) {
      if (!g_.has_edge(s, v) && !g_.has_edge(u, s)) return false;
    }
    return true;
  }

  int dome() {
    int removed = 0;
    for (int u : g_.vertices()) {
      if (!g_.alive(u)) continue;
      // A sorted copy, since the loop removes edges from this set. Each removal counts at once in
      // later tests, so two edges cannot each be removed on the strength of the other.
      for (int v : sorted(g_.out(u))) {
        if (v == u || g_.has_edge(v, u)) continue;
        if (subset_oneway_preds(u, v) || subset_oneway_succs(v, u)) {
          g_.remove_edge(u, v);
          push(u);
          push(v);
          ++removed;
        }
      }
    }
    counts_.dome += removed;
    return removed;
  }

  tdigraph& g_;
  std::vector<int>& forced_;
  std::vector<bool> queued_;
  std::deque<int> queue_;
  treduction_counts counts_;
};

}  // namespace

treduction_counts reduce_graph(tdigraph& g, std::vector<int>& forced) { return treducer(g, forced).run(); }
