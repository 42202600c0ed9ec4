// Numbers 0..n-1 for a fixed set of ports, in ascending port order, so that
// per-port data can live in plain vectors.  A port is found in O(1) through a
// table over the ports' range when the set is dense enough in it, otherwise
// by binary search, O(log n).
#pragma once

#include <cstdint>
#include <vector>

#include "model/types.h"

class tportslots {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // `ports` in any order, repetitions allowed.
  explicit tportslots(std::vector<tid> ports);

  // The number of `port`, kNone when it is not in the set.  Inline: the
  // rewiring asks it for every port of every path it writes.
  std::uint32_t slot(tid port) const {
    if (ports_.empty() || port < ports_.front() || port > ports_.back()) return kNone;
    if (!table_.empty()) return table_[static_cast<std::size_t>(std::int64_t{port} - ports_.front())];
    return search(port);
  }
  std::size_t size() const { return ports_.size(); }

 private:
  std::uint32_t search(tid port) const;

  std::vector<tid> ports_;            // ascending, each once
  std::vector<std::uint32_t> table_;  // slot of ports_.front() + i, when dense
};
