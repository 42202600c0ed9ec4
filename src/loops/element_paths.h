// The RO entries at the ports of each element, for the virtual-loop search.
// Elements (the keys of PSI) are numbered densely in ascending id order; for
// each the index lists, in RO order, the entries whose first or last port it
// holds, with the directions in which it walks them.  Refers to `ro`, which
// must outlive it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "loops/port_owners.h"
#include "loops/ro_index.h"

class telementpaths {
 public:
  using tindex = std::int32_t;
  static constexpr tindex kNone = -1;

  struct tstep {
    std::uint32_t entry;  // position in RO order
    bool forward;         // the element holds the first port
    bool backward;        // the element holds the last port
  };

  // O(|PSI| log |RO| + |RO| log |RO|), shared by `threads` threads.
  telementpaths(const tidsetmap& PSI, const troindex& ro, const tportowners& owners, unsigned threads = 1);

  std::size_t size() const { return ids_.size(); }
  // The dense number of `element`, kNone when PSI had no entry for it.
  tindex index(tid element) const;
  tid element(tindex i) const { return ids_[i]; }
  std::span<const tstep> steps(tindex i) const {
    return {steps_.data() + offsets_[i], steps_.data() + offsets_[i + 1]};
  }
  // The owner (as port2element finds it) of the first and of the last port
  // of an entry's key, kNone when that owner is 0.
  tindex owner_first(std::uint32_t entry) const { return ends_[entry].first; }
  tindex owner_last(std::uint32_t entry) const { return ends_[entry].second; }

 private:
  std::vector<tid> ids_;                // dense number -> element, ascending
  std::vector<std::uint32_t> offsets_;  // steps of element i: [offsets_[i], offsets_[i + 1])
  std::vector<tstep> steps_;
  std::vector<std::pair<tindex, tindex>> ends_;  // per entry
};
