/*
 * Splits the inputs in halves down to single literals and merges the halves' counts on the way
 * back, each merge taking its output variables from the one shared counter.
 */
#include "graph/totalizer.h"

#include <algorithm>

#include <cadical.hpp>

namespace {

std::vector<int> build(CaDiCaL::Solver& s, const std::vector<int>& lits, std::size_t lo, std::size_t hi,
                       std::size_t cap, int& next) {
  // An empty range never gets here: it would split into itself without end.
  if (hi - lo == 1) return {lits[lo]};
  std::size_t mid = (lo + hi) / 2;
  std::vector<int> a = build(s, lits, lo, mid, cap, next), b = build(s, lits, mid, hi, cap, next);
  std::size_t size = std::min(a.size() + b.size(), cap);
  std::vector<int> r(size);
  for (int& x : r) x = next++;
  for (std::size_t i = 0; i <= a.size(); ++i) {
    for (std::size_t j = 0; j <= b.size(); ++j) {
      if (i + j == 0) continue;
      std::size_t k = std::min(i + j, size);
      if (i > 0) s.add(-a[i - 1]);
      if (j > 0) s.add(-b[j - 1]);
      s.add(r[k - 1]);
      s.add(0);
      // With size 2, i = 1 stops at j = 1, where a[0] and b[0] already imply the last output r[1].
      if (i + j >= size) break;  // a larger j gives a weaker clause
    }
  }
  return r;
}

}  // namespace

std::vector<int> add_totalizer(CaDiCaL::Solver& s, const std::vector<int>& lits, std::size_t cap, int& next_var) {
  // A cap of 0 would leave a merge without outputs, and r[k - 1] would index before its start.
  return build(s, lits, 0, lits.size(), std::max<std::size_t>(cap, 1), next_var);
}
