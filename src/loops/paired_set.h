// A pair set of the model (C, I or II) that can also be searched by second
// port.  The pairs whose second port is watched are kept a second time,
// swapped, in `bysecond_`; every change of the set goes through this class so
// that the two stay equal.  Pairs added by insert_star() may wait outside the
// set until flush().
#pragma once

#include <vector>

#include "loops/port_slots.h"
#include "loops/star_pairs.h"
#include "model/types.h"

class tpairedset {
 public:
  // One walk over `pairs`: O(|pairs| + k log k) for k watched pairs.
  tpairedset(tpairset& pairs, const tportslots& watched);

  bool insert(tpair p);
  void erase(tpair p);

  // Adds (centre, q) and (q, centre) for every q of `ports`.  A pair with
  // no watched port is never searched, found or erased by the rewiring, so
  // such pairs wait for flush(), which merges them in one pass; the others
  // go in at once.
  void insert_star(tid centre, const telset& ports);
  // Merges the waiting pairs into the set.
  void flush() { stars_.merge_into(pairs_); }

  // Appends the pairs whose first port is `port`, ascending: O(log n + k).
  void from(tid port, std::vector<tpair>& out) const;
  // Appends the pairs whose second port is `port`, a watched port,
  // ascending: O(log n + k).
  void to(tid port, std::vector<tpair>& out) const;

 private:
  tpairset& pairs_;
  const tportslots& watched_;
  tpairset bysecond_;  // (s, f) of each pair whose s is watched
  tstarpairs stars_;   // the waiting pairs
};
