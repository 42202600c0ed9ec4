#include "loops/path_store.h"

#include <algorithm>
#include <cassert>
#include <iterator>

tpathstore::tpathstore(tro& RO, const tportslots& watched)
    : watched_(watched), starting_(watched.size()), ending_(watched.size()), passing_(watched.size()) {
  entries_.reserve(RO.size());
  for (auto& [key, seq] : RO) entries_.push_back({key, true, &seq});
  taken_ = static_cast<tidx>(entries_.size());
  for (tidx e = 0; e < taken_; ++e) index(e);
}

void tpathstore::list(tlists& lists, tid port, tidx e) {
  std::uint32_t slot = watched_.slot(port);
  if (slot == tportslots::NONE) return;
  std::vector<tidx>& ids = lists[slot];
  if (ids.empty() || ids.back() != e) ids.push_back(e);
}

void tpathstore::index(tidx e) {
  const tentry& en = entries_[e];
  list(starting_, en.key.f, e);
  list(ending_, en.key.s, e);
  for (tid p : *en.seq) list(passing_, p, e);
}

void tpathstore::add(tpair key, tsequence seq) {
  assert(entries_.size() < UINT32_MAX);
  added_.push_back(std::move(seq));
  entries_.push_back({key, true, &added_.back()});
  index(static_cast<tidx>(entries_.size() - 1));
}

void tpathstore::remove(tidx e) { entries_[e].live = false; }

void tpathstore::grow(tidx e, tsequence seq, tid p, tid q) {
  *entries_[e].seq = std::move(seq);
  list(passing_, p, e);
  list(passing_, q, e);
}

void tpathstore::collect(tlists& lists, tid port, std::vector<tidx>& out) {
  std::uint32_t slot = watched_.slot(port);
  assert(slot != tportslots::NONE);
  std::vector<tidx>& ids = lists[slot];
  std::erase_if(ids, [&](tidx e) { return !entries_[e].live; });
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  out.insert(out.end(), ids.begin(), ids.end());
}

void tpathstore::restore(tro& RO) {
  tidx e = 0;
  for (auto it = RO.begin(); it != RO.end(); ++e) it = entries_[e].live ? std::next(it) : RO.erase(it);
  // An added entry goes after every entry of its key, which are the entries
  // of RO and those added before it: (key, number) order.
  for (e = taken_; e < entries_.size(); ++e) {
    if (entries_[e].live) RO.insert({entries_[e].key, std::move(*entries_[e].seq)});
  }
  entries_.clear();
  added_.clear();
}
