/*
 * Answers membership questions on ordered sets by jumping with lower_bound, so stretches that
 * cannot match are skipped.
 */
#include "analysis/pair_lookup.h"

bool pair_from_into(const tpairset& rel, tid f, const telset& s) {
  auto p = rel.lower_bound(tpair{f, std::numeric_limits<tid>::min()});
  auto x = s.begin();
  while (p != rel.end() && p->f == f && x != s.end()) {
    if (p->s == *x) return true;
    if (p->s < *x) {
      // With seconds 3, 9 and s = {7, 9}, 3 jumps to 9, then 7 jumps to 9 and they match.
      p = rel.lower_bound(tpair{f, *x});
    } else {
      x = s.lower_bound(p->s);
    }
  }
  return false;
}

bool intersects(const telset& a, const telset& b) {
  auto x = a.begin();
  auto y = b.begin();
  while (x != a.end() && y != b.end()) {
    if (*x == *y) return true;
    if (*x < *y) {
      x = a.lower_bound(*y);
    } else {
      y = b.lower_bound(*x);
    }
  }
  return false;
}

telset reached_from(const tpairset& rel, const telset& from) {
  telset reached;
  for (tid f : from) {
    for (const tpair& p : tpairs_from(rel, f)) reached.insert(p.s);
  }
  return reached;
}
