#include "analysis/edge_free.h"

#include "analysis/port_graph.h"
#include "analysis/source_search.h"
#include "analysis/transfer_condition.h"

tedge_steps::tedge_steps(const truua& u) : u_(u) {
  for (const tpair& m : u.M) {
    if (is_edge_transfer(u, m.f, m.s)) edges_.insert(edges_.end(), m);
  }
}

// The tree's entries (node 2 on) come by ascending last port; a node's path
// is free of edge steps when its parent's is and its own step is none.
// Each node is decided once, along the chain up to the first one decided.
std::vector<tid> edge_free_targets(const tport_graph& g, const tsource_row& row,
                                   const std::function<bool(tid, tid)>& is_edge_step, std::vector<std::uint8_t>& free) {
  constexpr std::uint8_t kUnknown = 0, kFree = 1, kEdge = 2;
  const std::vector<tro::tnode>& nodes = row.nodes;
  free.assign(nodes.size(), kUnknown);
  if (nodes.size() > 1) free[1] = kFree;  // the source alone
  std::vector<std::uint32_t> chain;
  std::vector<tid> targets;
  std::int32_t x = 0;
  for (std::size_t i = 2; i < nodes.size(); ++i) {
    const tid port = nodes[i].port;
    if (!targets.empty() && targets.back() == port) continue;
    chain.clear();
    std::uint32_t at = static_cast<std::uint32_t>(i);
    while (free[at] == kUnknown) {
      chain.push_back(at);
      at = nodes[at].parent;
    }
    std::uint8_t v = free[at];
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const tro::tnode& n = nodes[*it];
      if (v == kFree && is_edge_step(nodes[n.parent].port, n.port)) v = kEdge;
      free[*it] = v;
    }
    if (free[i] != kFree) continue;
    while (g.id(x) < port) ++x;
    if (row.cell[static_cast<std::size_t>(x)] & tsource_row::kI) targets.push_back(port);
  }
  return targets;
}
