#include "loops/path_store.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "loops/find_port.h"
#include "loops/radix_sort.h"
#include "model/list_by_two.h"

tpathstore::tpathstore(tro& RO, const tportslots& watched)
    : watched_(watched),
      starting_(watched.size()),
      ending_(watched.size()),
      passing_(watched.size()),
      rules_at_(watched.size()),
      rules_end_(watched.size(), 0) {
  for (auto& [key, seq] : RO) entries_.push_back({key, &seq});
  taken_ = static_cast<tidx>(entries_.size());
  for (tidx e = 0; e < taken_; ++e) index(e);
}

void tpathstore::list(tlists& lists, tid port, tidx e) {
  std::uint32_t slot = watched_.slot(port);
  if (slot == tportslots::NONE) return;
  std::vector<tidx>& ids = lists[slot];
  if (ids.empty() || ids.back() != e) ids.push_back(e);
}

void tpathstore::note(tid port) {
  const auto now = static_cast<std::uint32_t>(rules_.size());
  if (port >= 0 && port < kTable) {
    const auto i = static_cast<std::size_t>(port);
    if (i >= first_on_path_.size()) first_on_path_.resize(i + 1, kNever);
    if (first_on_path_[i] == kNever) first_on_path_[i] = now;
  } else {
    far_first_on_path_.try_emplace(port, now);
  }
}

std::uint32_t tpathstore::first_on_path(tid port) const {
  if (port >= 0 && port < kTable) {
    const auto i = static_cast<std::size_t>(port);
    return i < first_on_path_.size() ? first_on_path_[i] : kNever;
  }
  auto it = far_first_on_path_.find(port);
  return it == far_first_on_path_.end() ? kNever : it->second;
}

void tpathstore::note_ports(const tsequence& s) {
  for (tid p : s) note(p);
}

void tpathstore::index(tidx e) {
  const tentry& en = entries_[e];
  list(starting_, en.key.f, e);
  list(ending_, en.key.s, e);
  each_port(en, [&](tid p) { list(passing_, p, e); });
  if (en.nextra == 0) {
    note_ports(*en.seq);
  } else {
    for (std::uint8_t i = 0; i < en.nextra; ++i) note(en.extra[i]);  // the rest are noted
  }
}

void tpathstore::add(tpair key, tsequence seq) {
  assert(entries_.size() < UINT32_MAX);
  added_.push_back(std::move(seq));
  tentry en{key, &added_.back()};
  en.rules = static_cast<std::uint32_t>(rules_.size());
  entries_.push_back(en);
  index(static_cast<tidx>(entries_.size() - 1));
}

void tpathstore::add_copy(tpair key, tidx from, std::initializer_list<tid> extra, bool after) {
  assert(entries_.size() < UINT32_MAX && extra.size() >= 1 && extra.size() <= 2);
  materialize(from);  // its sequence as it stands now, of its own
  entries_[from].lent = true;
  tentry en{key, entries_[from].seq};
  en.rules = static_cast<std::uint32_t>(rules_.size());
  for (tid p : extra) en.extra[en.nextra++] = p;
  en.after = after;
  entries_.push_back(en);
  index(static_cast<tidx>(entries_.size() - 1));
}

void tpathstore::remove(tidx e) { entries_[e].live = false; }

bool tpathstore::changes(const tsequence& s, const trule& r) {
  const tid* const begin = s.data();
  const tid* const end = begin + s.size();
  for (const tid* at = find_port(begin, end, r.port); at != end; at = find_port(at + 1, end, r.port)) {
    if (at == begin || at[-1] != r.q) return true;
  }
  return false;
}

void tpathstore::pass_through(tid port, tid p, tid q, std::vector<tidx>& changed) {
  std::vector<tidx> ids;
  passing(port, ids);
  // An entry that lacks some rules is changed by this one when `q` cannot
  // stand before its pass: when `q` came on a path only after the last rule
  // (in the entries just added, which hold every rule and are looked at
  // port by port), or not at all.  A new register's ports are new, so this
  // is the rule; otherwise the entries get their rules first.
  const auto now = static_cast<std::uint32_t>(rules_.size());
  const std::uint32_t since = first_on_path(q);
  const bool fresh = since == kNever || since >= now;
  const trule rule{port, p, q};
  for (tidx e : ids) {
    if (!fresh) materialize(e);
    const tentry& en = entries_[e];
    bool changed_here = en.rules < now;
    if (!changed_here) {
      const tsequence* s = en.seq;
      if (en.nextra != 0) {
        build(en, scratch_);
        s = &scratch_;
      }
      changed_here = changes(*s, rule);
    }
    if (changed_here) {
      entries_[e].pending = true;
      changed.push_back(e);
      list(passing_, p, e);
      list(passing_, q, e);
    }
  }
  std::uint32_t slot = watched_.slot(port);
  assert(slot != tportslots::NONE);
  note(p);
  note(q);
  rules_at_[slot].push_back(now);
  rules_end_[slot] = now + 1;
  rules_.push_back(rule);
}

void tpathstore::emit(tsequence& out, tid port, std::uint32_t first) const {
  std::uint32_t slot = watched_.slot(port);
  if (slot != tportslots::NONE && rules_end_[slot] > first) {
    const std::vector<std::uint32_t>& rs = rules_at_[slot];
    for (auto it = std::lower_bound(rs.begin(), rs.end(), first); it != rs.end(); ++it) {
      const trule& r = rules_[*it];
      if (!out.empty() && out.back() == r.q) continue;
      emit(out, r.p, *it + 1);
      emit(out, r.q, *it + 1);
    }
  }
  out.push_back(port);
}

void tpathstore::build(const tentry& en, tsequence& out) const {
  out.clear();
  each_port(en, [&](tid p) {
    // Most ports hold no rule the entry lacks: those are copied here.
    const std::uint32_t slot = watched_.slot(p);
    if (slot == tportslots::NONE || rules_end_[slot] <= en.rules) {
      out.push_back(p);
    } else {
      emit(out, p, en.rules);
    }
  });
}

void tpathstore::materialize(tidx e) {
  tentry& en = entries_[e];
  const auto all = static_cast<std::uint32_t>(rules_.size());
  if (en.pending || en.nextra != 0) {
    build(en, scratch_);
    if (en.nextra != 0 || en.lent) {
      // Copies keep the ports they share; this entry takes new ones.
      added_.emplace_back(scratch_.begin(), scratch_.end());
      en.seq = &added_.back();
      en.nextra = 0;
      en.lent = false;
    } else {
      *en.seq = scratch_;  // exactly as large as it must be
    }
    en.pending = false;
  }
  en.rules = all;  // no other rule since the last one it holds concerns it
}

void tpathstore::print_ro(tufm_writer& w) {
  // The live entries in RO order: those of RO in their order, each added
  // one after the entries of smaller keys and after the older entries of
  // its key (added ones sorted by key, equal keys by number).
  struct tadded {
    std::uint64_t key;
    tidx e;
  };
  std::vector<tadded> added;
  for (tidx e = taken_; e < entries_.size(); ++e) {
    if (entries_[e].live) added.push_back({radix_key(key(e)), e});
  }
  radix_sort(added, [](const tadded& a) { return a.key; });
  std::vector<tidx> order;
  order.reserve(entries_.size());
  auto next = added.begin();
  for (tidx e = 0; e < taken_; ++e) {
    if (!entries_[e].live) continue;
    const std::uint64_t k = radix_key(key(e));
    for (; next != added.end() && next->key < k; ++next) order.push_back(next->e);
    order.push_back(e);
  }
  for (; next != added.end(); ++next) order.push_back(next->e);
  added = {};
  // Both threads read the entries and the rules, neither changes them.
  print_list_by_two(w.sink(), order, [this](tufm_writer& out, tidx e) {
    thread_local tsequence built;
    const tentry& en = entries_[e];
    const tsequence* s = en.seq;
    if (en.pending || en.nextra != 0) {
      build(en, built);
      s = &built;
    }
    out.print_ro_entry(en.key, s->data(), s->data() + s->size());
  });
}

void tpathstore::collect(tlists& lists, tid port, std::vector<tidx>& out) {
  std::uint32_t slot = watched_.slot(port);
  assert(slot != tportslots::NONE);
  std::vector<tidx>& ids = lists[slot];
  std::erase_if(ids, [&](tidx e) { return !entries_[e].live; });
  // A list is mostly in order already: new entries come with greater
  // numbers.  Only what follows the sorted front is sorted, then merged.
  auto tail = std::is_sorted_until(ids.begin(), ids.end());
  if (tail != ids.end()) {
    std::sort(tail, ids.end());
    std::inplace_merge(ids.begin(), tail, ids.end());
  }
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  out.insert(out.end(), ids.begin(), ids.end());
}

void tpathstore::restore(tro& RO) {
  // Every rule and every copy first: erasing from RO moves the sequences in
  // its nodes.
  for (tidx e = 0; e < entries_.size(); ++e) {
    if (entries_[e].live) materialize(e);
  }
  // The entries of RO are RO's in order; some took new sequences.
  tidx e = 0;
  for (auto& [key, seq] : RO) {
    if (entries_[e].live && entries_[e].seq != &seq) seq = std::move(*entries_[e].seq);
    ++e;
  }
  e = 0;
  for (auto it = RO.begin(); it != RO.end(); ++e) it = entries_[e].live ? std::next(it) : RO.erase(it);
  // An added entry goes after every entry of its key, which are the entries
  // of RO and those added before it: (key, number) order.
  for (e = taken_; e < entries_.size(); ++e) {
    if (entries_[e].live) RO.insert({entries_[e].key, std::move(*entries_[e].seq)});
  }
  entries_.clear();
  added_.clear();
  rules_.clear();
}
