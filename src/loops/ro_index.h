// The RO entries numbered in RO order (ascending key, equal keys in insertion
// order), with lookups of the entries that start or end at given ports.
// Refers to RO's trees, so RO must not change while the index is in use.
#pragma once

#include <cstdint>
#include <vector>

#include "model/uua.h"

class troindex {
 public:
  struct tentry {
    tpair key;
    tid first = 0, last = 0;           // of the sequence, when it has ports
    std::uint32_t size = 0;            // its ports
    std::uint32_t tree = 0, node = 0;  // where RO keeps it
  };

  // O(|RO| + ports); throws tlimit_error when the index would not fit.
  explicit troindex(const tro& RO);

  const std::vector<tentry>& entries() const { return entries_; }
  // The sequence of entry `pos` into `out`: O(its length).
  void spell(std::uint32_t pos, tsequence& out) const {
    ro_->trees()[entries_[pos].tree].spell(entries_[pos].node, out);
  }

  // Sets `pos` to the positions of the entries whose key f or key s is in
  // `ports`, ascending (that is in RO order), each once.
  // O(|ports| log |RO| + k log k) for k entries found.
  void touching(const telset& ports, std::vector<std::uint32_t>& pos) const;

 private:
  const tro* ro_;
  std::vector<tentry> entries_;        // sorted by key.f: a port's entries are one run
  std::vector<std::uint32_t> bylast_;  // positions ordered by key.s, then position
};
