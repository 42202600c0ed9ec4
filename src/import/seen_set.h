// A set of gate numbers that only grows, for "seen before?" questions while a
// database is read.  Gate numbers are usually dense from 1 upwards: those
// below a bound chosen from the size of the database live in a bitmap, any
// others (negative, far apart) in a hash set, so memory stays proportional
// to the input whatever numbers it holds.
#pragma once

#include <cstdint>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "model/types.h"

class tseenset {
 public:
  // Numbers 0 .. dense-1 go to the bitmap.
  void reset(std::size_t dense) {
    bits_.assign(dense, false);
    if (!rest_.empty()) rest_.clear();  // abseil's clear() of a never-used set trips UBSan
  }
  void clear() { reset(0); }

  // True when `id` was not in the set before.
  bool insert(tid id) {
    if (id >= 0 && static_cast<std::uint64_t>(id) < bits_.size()) {
      auto bit = bits_[static_cast<std::size_t>(id)];
      if (bit) return false;
      bit = true;
      return true;
    }
    return rest_.insert(id).second;
  }
  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }

 private:
  std::vector<bool> bits_;
  absl::flat_hash_set<tid> rest_;
};
