// Edge-free paths.  A path of RO is edge-free when none of its steps is a
// transfer triggered by a clock edge; a port pair has an edge-free path when
// it is in I (data passes unchanged) and one of its RO paths is edge-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/ruua.h"

// Whether `pair` is in u.I and one of the paths stored in u.RO under `pair`
// has no consecutive ports (a, b) with is_edge_step(a, b).  The paths are
// tried in stored order and the first edge-free one ends the search.
// O(log |RO| + ports walked × the cost of is_edge_step).
template <class IsEdgeStep>
bool edge_free_pair(const tuua& u, const tpair& pair, IsEdgeStep is_edge_step) {
  if (!u.I.contains(pair)) return false;
  for (auto [it, end] = u.RO.equal_range(pair); it != end; ++it) {
    const auto& path = it->second;
    bool free = true;
    for (std::size_t i = 1; free && i < path.size(); ++i) free = !is_edge_step(path[i - 1], path[i]);
    if (free) return true;
  }
  return false;
}

// The edge-triggered transfers of a unit, classified once, for the edge-free
// test of many pairs: a step costs one set lookup instead of a search of the
// element descriptions.  Refers to the model, which must not change while
// the object is in use.
class tedge_steps {
 public:
  // O(|M| × the cost of one description search).
  explicit tedge_steps(const truua& u);

  bool is_edge_step(tid from, tid to) const { return edges_.contains(tpair{from, to}); }
  bool edge_free(const tpair& pair) const {
    if (u_.paths_elsewhere) return u_.paths_elsewhere->edge_free.contains(pair);
    return edge_free_pair(u_, pair, [this](tid a, tid b) { return is_edge_step(a, b); });
  }

 private:
  const truua& u_;
  tpairset edges_;  // the pairs of M whose transfer has an edge condition
};

class tport_graph;
struct tsource_row;

// The targets x of the pairs (s, x) of `row`, the row of source s as
// tsource_search::materialise makes it, that are in I and have a path with
// no edge step: what edge_free_pair answers for them once the row is in the
// model, found on the row's tree in one pass over its nodes instead of
// spelling every path.  Ascending.  `free` is working room.
std::vector<tid> edge_free_targets(const tport_graph& g, const tsource_row& row,
                                   const std::function<bool(tid, tid)>& is_edge_step, std::vector<std::uint8_t>& free);
