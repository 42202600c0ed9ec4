// The RO entries numbered in RO order (ascending key, equal keys in insertion
// order), with lookups of the entries that start or end at given ports.
// Refers to the sequences stored in RO, so RO must not change while the
// index is in use.
#pragma once

#include <cstdint>
#include <vector>

#include "model/uua.h"

class troindex {
 public:
  struct tentry {
    tpair key;
    const tsequence* seq;
  };

  // O(|RO| log |RO|).
  explicit troindex(const tro& RO);

  const std::vector<tentry>& entries() const { return entries_; }

  // Sets `pos` to the positions of the entries whose key f or key s is in
  // `ports`, ascending (that is in RO order), each once.
  // O(|ports| log |RO| + k log k) for k entries found.
  void touching(const telset& ports, std::vector<std::uint32_t>& pos) const;

 private:
  std::vector<tentry> entries_;        // sorted by key.f: a port's entries are one run
  std::vector<std::uint32_t> bylast_;  // positions ordered by key.s, then position
};
