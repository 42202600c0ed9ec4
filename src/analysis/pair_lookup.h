// Membership questions over a pair relation ordered by (f, s) and over sets
// of identifiers, answered by range lookups instead of walks of a whole
// relation.
#pragma once

#include <limits>

#include "model/types.h"

// The pairs of `rel` whose first member is `f`, ascending by their second
// member, for a range-for loop: one lower_bound, then a step per pair.  The
// relation must not change while the range is walked.
class tpairs_from {
 public:
  struct tend {};

  class iterator {
   public:
    iterator(tpairset::const_iterator it, tpairset::const_iterator end, tid f) : it_(it), end_(end), f_(f) {}
    const tpair& operator*() const { return *it_; }
    iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(tend) const { return it_ == end_ || it_->f != f_; }

   private:
    tpairset::const_iterator it_, end_;
    tid f_;
  };

  tpairs_from(const tpairset& rel, tid f) : rel_(rel), f_(f) {}
  iterator begin() const { return {rel_.lower_bound(tpair{f_, std::numeric_limits<tid>::min()}), rel_.end(), f_}; }
  tend end() const { return {}; }
  bool empty() const { return begin() == end(); }

 private:
  const tpairset& rel_;
  tid f_;
};

// Whether some x of `s` has (f, x) in `rel`.  A leapfrog over the pairs
// that start at f and the members of s: each step skips with a lower_bound to
// the larger of the two current values, O(k log n) for k the smaller count.
bool pair_from_into(const tpairset& rel, tid f, const telset& s);

// Whether the two sets have a member in common (the same leapfrog).
bool intersects(const telset& a, const telset& b);

// The ports x with (f, x) in `rel` for some f of `from`: the union of the
// ranges of rel that start at members of from.  O(|from| log |rel| + k log k)
// for k pairs in those ranges.
telset reached_from(const tpairset& rel, const telset& from);
