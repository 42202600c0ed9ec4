/*
 * Builds the pairs from V once, then edits both together, touching the pairs only when the port
 * set really changed.
 */
#include "loops/node_index.h"

#include <algorithm>
#include <limits>
#include <vector>

tnodeindex::tnodeindex(tidsetmap& V) : V_(V) {
  std::vector<tpair> pairs;
  for (const auto& [node, ports] : V_) {
    for (tid p : ports) pairs.push_back({p, node});
  }
  // V yields pairs by node; sorting by port lets the set be filled in its own order.
  std::sort(pairs.begin(), pairs.end());
  nodes_.insert(pairs.begin(), pairs.end());
}

tid tnodeindex::node_of(tid port) const {
  // The least node value lands on the port's first pair: port 5 on nodes 2 and 8 gives 2.
  auto it = nodes_.lower_bound({port, std::numeric_limits<tid>::min()});
  return it != nodes_.end() && it->f == port ? it->s : 0;
}

void tnodeindex::add(tid node, tid port) {
  if (V_.at(node).insert(port).second) nodes_.insert({port, node});
}

void tnodeindex::remove(tid node, tid port) {
  if (V_.at(node).erase(port) != 0) nodes_.erase({port, node});
}

tid tnodeindex::add_node(std::initializer_list<tid> ports) {
  tid node = V_.empty() ? 1 : V_.rbegin()->first + 1;
  telset& set = V_[node];
  for (tid p : ports) {
    if (set.insert(p).second) nodes_.insert({p, node});
  }
  return node;
}
