// The chains of RO paths that lead from a register to the elements it
// reaches.  A chain is stored as a link to the chain it extends plus one RO
// path, walked forward or reversed, so storing a chain costs O(1) however
// long it is; its ports are spelt out only when a loop is printed.
#pragma once

#include <cstdint>
#include <vector>

#include "loops/ro_index.h"

class tchains {
 public:
  using tchain = std::int32_t;
  static constexpr tchain kEmpty = -1;  // the chain of no ports

  void clear() { links_.clear(); }

  // The chain `c` followed by the path of RO entry number `entry`,
  // reversed when `reversed`.
  tchain extend(tchain c, std::uint32_t entry, const troindex::tentry& e, bool reversed);

  std::uint32_t length(tchain c) const { return c == kEmpty ? 0 : links_[c].length; }
  // First and last port of a chain that is not empty.
  tid first(tchain c) const { return links_[c].first; }
  tid last(tchain c) const { return links_[c].last; }

  // Appends the ports of `c` to `out`: O(length of c).
  void spell(tchain c, const troindex& ro, tsequence& out) const;

 private:
  mutable tsequence scratch_;

 public:
 private:
  struct tlink {
    tchain parent;
    std::uint32_t entry;
    bool reversed;
    std::uint32_t length;
    tid first, last;
  };
  std::vector<tlink> links_;
};
