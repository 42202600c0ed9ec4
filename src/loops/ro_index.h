// The RO entries numbered in RO order (ascending key, equal keys in insertion
// order), with lookups of the entries that start or end at given ports.
// Holds the sequences spelled out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/uua.h"

class troindex {
 public:
  struct tentry {
    tpair key;
    std::span<const tid> seq;
  };

  // O(|RO| log |RO| + ports); throws tlimit_error when the sequences
  // spelled out would not fit.
  explicit troindex(const tro& RO);
  troindex(const troindex&) = delete;  // the entries point into ports_
  troindex& operator=(const troindex&) = delete;

  const std::vector<tentry>& entries() const { return entries_; }

  // Sets `pos` to the positions of the entries whose key f or key s is in
  // `ports`, ascending (that is in RO order), each once.
  // O(|ports| log |RO| + k log k) for k entries found.
  void touching(const telset& ports, std::vector<std::uint32_t>& pos) const;

 private:
  std::vector<tid> ports_;             // every entry's sequence, one after the other
  std::vector<tentry> entries_;        // sorted by key.f: a port's entries are one run
  std::vector<std::uint32_t> bylast_;  // positions ordered by key.s, then position
};
