// Records loops on the cut list so that a loop found again, with the same key
// and the same sequence, is not duplicated: its earlier entry (the first
// equal one of its key) is erased and the loop goes in after the entries
// left with its key.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "model/uua.h"

class tlooprecorder {
 public:
  // Counts the entries already on `loopscut`: O(total sequence length).
  explicit tlooprecorder(tro& loopscut);

  // Erases the first entry equal to (key, seq), if any, then appends it.
  // A hash of each (key, sequence) held on the list spares the walk over the
  // entries of `key` when no equal entry can be there, so recording n loops
  // of one key costs O(n) rather than O(n^2).
  void record(const tpair& key, const tsequence& seq);

 private:
  tro& loopscut_;
  std::unordered_map<std::uint64_t, std::uint32_t> held_;  // hash -> entries with it
};
