/*
 * Flattens the trees of RO into one array of entries, then sorts the array's positions by last
 * port, so that the paths at a port are found from either end by binary search. Entries keep tree
 * and node numbers instead of the ports between, which ties them to the RO they were built from.
 */
#include "loops/ro_index.h"

#include <algorithm>

#include "common/memory_limit.h"
#include "loops/radix_sort.h"

troindex::troindex(const tro& RO) : ro_(&RO) {
  // Checked before the first allocation, so a refusal leaves nothing half built.
  const std::uint64_t bytes = RO.size() * (sizeof(tentry) + 2 * sizeof(std::uint32_t) + 16);
  if (!room_for(bytes)) {
    throw no_room("loop scan: the index of the " + std::to_string(RO.size()) + " paths of RO", bytes);
  }
  entries_.reserve(RO.size());
  std::vector<std::uint32_t> length;
  std::vector<tid> first;
  for (const auto& tree : RO.trees()) {
    tree.lengths(length, &first);
    for (std::size_t i = 0; i < tree.entry_count(); ++i) {
      const std::uint32_t node = tree.entry_node(i);
      tentry e{{tree.from, tree.last_port(i)}};
      e.tree = static_cast<std::uint32_t>(&tree - RO.trees().data());
      e.node = node;
      e.size = length[node];
      // An empty path keeps 0 in first and last, so size must be tested before either is used.
      if (e.size != 0) {
        const std::uint32_t parent = tree.nodes[node].parent;
        e.last = tree.nodes[(parent & tro::kMarker) ? parent & ~tro::kMarker : node].port;
        e.first = first[node];
      }
      entries_.push_back(e);
    }
  }
  // By last port, equal ones in RO order.
  struct tlast {
    std::uint64_t key;
    std::uint32_t pos;
  };
  std::vector<tlast> last;
  last.reserve(entries_.size());
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    // The key must sort as tid's < does, because touching() searches bylast_ with that comparison.
    last.push_back({radix_key(entries_[i].key.s), i});
  }
  radix_sort(last, [](const tlast& l) { return l.key; });
  bylast_.reserve(last.size());
  for (const tlast& l : last) bylast_.push_back(l.pos);
}

void troindex::touching(const telset& ports, std::vector<std::uint32_t>& pos) const {
  pos.clear();
  for (tid port : ports) {
    // Binary searches for the run of entries with key f == port and the run
    // of positions with key s == port.
    auto fbegin =
        std::lower_bound(entries_.begin(), entries_.end(), port, [](const tentry& e, tid p) { return e.key.f < p; });
    auto fend = std::upper_bound(fbegin, entries_.end(), port, [](tid p, const tentry& e) { return p < e.key.f; });
    for (auto it = fbegin; it != fend; ++it) pos.push_back(static_cast<std::uint32_t>(it - entries_.begin()));
    auto sbegin = std::lower_bound(bylast_.begin(), bylast_.end(), port,
                                   [this](std::uint32_t e, tid p) { return entries_[e].key.s < p; });
    auto send =
        std::upper_bound(sbegin, bylast_.end(), port, [this](tid p, std::uint32_t e) { return p < entries_[e].key.s; });
    pos.insert(pos.end(), sbegin, send);
  }
  // An entry with both ends in `ports` is found twice: with ports {3, 5}, entry 7 of key (3, 5)
  // comes once from each search. Sorting makes the two adjacent, as unique needs.
  radix_sort(pos, [](std::uint32_t p) { return std::uint64_t{p}; });
  pos.erase(std::unique(pos.begin(), pos.end()), pos.end());
}
