/*
 * Keeps a swapped copy of the watched pairs in step with the main set, so both ends can be
 * searched as a range. Star pairs without a watched port go to `stars_` instead, and from() does
 * not see them before flush(). Whether a port is watched must not change during the object's life,
 * or the copies would drift apart.
 */
#include "loops/paired_set.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace {
constexpr tid kMin = std::numeric_limits<tid>::min();
}

tpairedset::tpairedset(tpairset& pairs, const tportslots& watched) : pairs_(pairs), watched_(watched) {
  std::vector<tpair> swapped;
  for (const tpair& p : pairs_) {
    if (watched_.slot(p.s) != tportslots::kNone) swapped.push_back({p.s, p.f});
  }
  std::sort(swapped.begin(), swapped.end());
  bysecond_.insert(swapped.begin(), swapped.end());
}

bool tpairedset::insert(tpair p) {
  if (!pairs_.insert(p).second) return false;
  if (watched_.slot(p.s) != tportslots::kNone) bysecond_.insert({p.s, p.f});
  return true;
}

void tpairedset::erase(tpair p) {
  if (pairs_.erase(p) != 0 && watched_.slot(p.s) != tportslots::kNone) bysecond_.erase({p.s, p.f});
}

void tpairedset::insert_star(tid centre, const telset& ports) {
  const bool watched = watched_.slot(centre) != tportslots::kNone;
  stars_.start(centre);
  for (tid q : ports) {
    // A watched centre sends its whole star in at once; otherwise each port decides for its own
    // two pairs.
    if (watched || watched_.slot(q) != tportslots::kNone) {
      insert({centre, q});
      insert({q, centre});
    } else {
      stars_.add(q);
    }
  }
}

void tpairedset::from(tid port, std::vector<tpair>& out) const {
  for (auto it = pairs_.lower_bound({port, kMin}); it != pairs_.end() && it->f == port; ++it) out.push_back(*it);
}

void tpairedset::to(tid port, std::vector<tpair>& out) const {
  assert(watched_.slot(port) != tportslots::kNone);
  for (auto it = bysecond_.lower_bound({port, kMin}); it != bysecond_.end() && it->f == port; ++it) {
    // Swapped back: with 9 watched, (4, 9) is held as (9, 4) and handed out as (4, 9).
    out.push_back({it->s, it->f});
  }
}
