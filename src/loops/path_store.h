// The paths of RO while the loops are cut: every entry numbered in order of
// insertion, with lists of the entries that start at, end at and pass each
// watched port.  RO order is ascending key, equal keys in order of
// insertion; the entries of RO are numbered in RO order and later ones after
// them, so RO order is (key, number).
//
// The entries of RO stay in RO, which must not change otherwise until
// restore(): a path that grows is changed in place, a removed entry is only
// marked dead, and added entries are kept here.  Dead entries leave the
// lists when the lists are next read.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "loops/port_slots.h"
#include "model/types.h"

class tpathstore {
 public:
  using tidx = std::uint32_t;

  // O(|RO| + L) for L ports on all paths.
  tpathstore(tro& RO, const tportslots& watched);

  // Removes the dead entries from RO and adds the new ones, in RO order:
  // O(|RO| + k log |RO|) for k entries added or removed.
  void restore(tro& RO);

  const tpair& key(tidx e) const { return entries_[e].key; }
  const tsequence& seq(tidx e) const { return *entries_[e].seq; }
  // Whether `a` comes before `b` in RO order.
  bool before(tidx a, tidx b) const { return key(a) < key(b) || (key(a) == key(b) && a < b); }

  // A new entry, after every existing one of the same key.
  void add(tpair key, tsequence seq);
  void remove(tidx e);
  // Gives `e` the sequence `seq`, which holds the ports of its old sequence
  // and besides them at most `p` and `q`.
  void grow(tidx e, tsequence seq, tid p, tid q);

  // Append the live entries, each once, whose key starts at / ends at /
  // whose sequence passes the watched port `port`.  O(k log k) for k
  // entries on the port's list.
  void starting(tid port, std::vector<tidx>& out) { collect(starting_, port, out); }
  void ending(tid port, std::vector<tidx>& out) { collect(ending_, port, out); }
  void passing(tid port, std::vector<tidx>& out) { collect(passing_, port, out); }

 private:
  struct tentry {
    tpair key;
    bool live = true;
    tsequence* seq;  // in RO, or in added_
  };
  using tlists = std::vector<std::vector<tidx>>;  // by slot of the watched port

  void list(tlists& lists, tid port, tidx e);
  void index(tidx e);
  void collect(tlists& lists, tid port, std::vector<tidx>& out);

  const tportslots& watched_;
  std::vector<tentry> entries_;
  tidx taken_ = 0;                 // the entries before this number are in RO
  std::deque<tsequence> added_;    // the paths of the later ones
  tlists starting_, ending_, passing_;
};
