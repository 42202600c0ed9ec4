#include "loops/path_store.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "common/memory_limit.h"
#include "common/parts.h"
#include "common/split_sizes.h"
#include "loops/find_port.h"
#include "loops/radix_sort.h"
#include "model/long_list.h"

tpathstore::tpathstore(tro& RO, const tportslots& watched, std::vector<std::uint8_t> roles, unsigned threads)
    : ro_(&RO),
      watched_(watched),
      roles_(std::move(roles)),
      threads_(threads),
      starting_(watched.size()),
      ending_(watched.size()),
      passing_(watched.size()),
      rules_at_(watched.size()),
      rules_end_(watched.size(), 0) {
  // The entries of RO, their rule counts and bits, checked before they are
  // made.
  // The entries refer to the nodes of RO's trees; they take sequences of
  // their own as the cuts change them.
  const std::uint64_t index = std::uint64_t{RO.size()} * (sizeof(tentry) + sizeof(std::uint32_t) + 1);
  if (!room_for(index + kRoom)) {
    throw no_room("loop cutting: the index of the " + std::to_string(RO.size()) + " paths of RO", index + kRoom);
  }
  next_check_ = index + kCheckEvery;
  for (auto it = RO.begin(); it != RO.end(); ++it) {
    tentry en{it.key(), nullptr};
    en.tree = static_cast<std::uint32_t>(it.tree());
    en.node = it.node();
    push(en, true, 0);
  }
  taken_ = static_cast<tidx>(entries_.size());
  index_ro(threads);
}

void tpathstore::index_ro(unsigned threads) {
  if (threads == 0) threads = threads_for(taken_, kListingSharedFrom, kMostCutThreads);
  threads = std::min<unsigned>(threads, std::max<tidx>(taken_, 1));
  if (threads == 1) {
    for (tidx e = 0; e < taken_; ++e) index(e);
    return;
  }
  // A path of RO is a path of its own and no rule is recorded yet: its
  // entry goes on the lists of its ends and of the ports it passes, and
  // its ports are noted as on a path from the start (rule count 0).  Each
  // thread takes a range of entries, twice: first it counts what it puts
  // on each list, then, the lists made at their final size, it puts its
  // entries at its place in them, after those of the ranges before.
  const std::size_t slots = watched_.size();
  struct tpart {
    std::vector<std::size_t> at[3];     // by list kind and slot: the count, then the place
    std::vector<std::uint8_t> on_path;  // by port, below kTable
    std::vector<tid> far;               // the others
  };
  std::vector<tpart> parts(threads);
  tlists* const lists[3] = {&starting_, &ending_, &passing_};
  // Calls put(kind, slot, e) for every list entry of the range of part t,
  // and port(p) for every port of its paths.
  auto walk_range = [&](unsigned t, auto&& put, auto&& port) {
    const auto from = static_cast<tidx>(std::uint64_t{taken_} * t / threads);
    const auto to = static_cast<tidx>(std::uint64_t{taken_} * (t + 1) / threads);
    std::vector<tidx> last(slots, UINT32_MAX);  // the entry last put, by slot of the passing list
    auto on = [&](int kind, std::uint8_t role, tid port, tidx e) {
      const std::uint32_t slot = watched_.slot(port);
      if (slot == tportslots::kNone || (roles_[slot] & role) == 0) return;
      if (kind == 2) {
        if (last[slot] == e) return;  // a path passing a port twice is listed there once
        last[slot] = e;
      }
      put(kind, slot, e);
    };
    for (tidx e = from; e < to; ++e) {
      const tentry& en = entries_[e];
      on(0, kSecond, en.key.f, e);
      on(1, kFirst, en.key.s, e);
      for (tid p : shared_seq(en)) {
        on(2, kSecond, p, e);
        port(p);
      }
    }
  };
  auto count = [&](unsigned t) {
    tpart& part = parts[t];
    for (auto& at : part.at) at.assign(slots, 0);
    walk_range(
        t, [&](int kind, std::uint32_t slot, tidx) { ++part.at[kind][slot]; },
        [&](tid p) {
          if (p >= 0 && p < kTable) {
            const auto i = static_cast<std::size_t>(p);
            if (i >= part.on_path.size()) part.on_path.resize(i + 1, 0);
            part.on_path[i] = 1;
          } else {
            part.far.push_back(p);
          }
        });
  };
  auto place = [&](unsigned t) {
    std::vector<std::size_t>* at = parts[t].at;
    walk_range(
        t, [&](int kind, std::uint32_t slot, tidx e) { (*lists[kind])[slot][at[kind][slot]++] = e; }, [](tid) {});
  };
  run_parts(threads, count);
  // A list's entries from the ranges in order: every list stays ascending.
  for (int kind = 0; kind < 3; ++kind) {
    for (std::size_t slot = 0; slot < slots; ++slot) {
      std::vector<tidx>& ids = (*lists[kind])[slot];
      std::size_t at = ids.size();
      for (tpart& part : parts) {
        const std::size_t n = part.at[kind][slot];
        part.at[kind][slot] = at;
        at += n;
      }
      ids.resize(at);
    }
  }
  run_parts(threads, place);
  for (tpart& part : parts) {
    if (part.on_path.size() > first_on_path_.size()) first_on_path_.resize(part.on_path.size(), kNever);
    for (std::size_t i = 0; i < part.on_path.size(); ++i) {
      if (part.on_path[i] != 0 && first_on_path_[i] == kNever) first_on_path_[i] = 0;
    }
    for (tid p : part.far) far_first_on_path_.try_emplace(p, 0);
  }
}

void tpathstore::grew(std::uint64_t bytes) {
  grown_ += bytes;
  if (grown_ < next_check_) return;
  next_check_ = grown_ + kCheckEvery;
  if (!room_for(kRoom)) {
    throw no_room("loop cutting: the paths of the cuts (" + std::to_string(entries_.size()) + " entries, " +
                      std::to_string(added_.size()) + " sequences of their own, about " + size_text(grown_) +
                      ") and the next ones",
                  kRoom);
  }
}

tpathstore::tidx tpathstore::push(const tentry& en, bool alive, std::uint32_t rules) {
  assert(entries_.size() < UINT32_MAX);
  const auto e = static_cast<tidx>(entries_.size());
  grew(sizeof(tentry) + sizeof(std::uint32_t));
  entries_.emplace_back(en);
  rules_of_.emplace_back(rules);
  dead_.cover(entries_.size());
  pending_.cover(entries_.size());
  if (!alive) dead_.set(e);
  return e;
}

void tpathstore::list(tlists& lists, std::uint8_t role, tid port, tidx e) {
  std::uint32_t slot = watched_.slot(port);
  if (slot != tportslots::kNone && (roles_[slot] & role) != 0) append_once(lists[slot], e);
}

void tpathstore::list_run(tlists& lists, std::uint8_t role, tid port, const std::vector<tidx>& es, std::size_t from) {
  // es[from, end) ascends: appended once each, as by list() one by one.
  std::uint32_t slot = watched_.slot(port);
  if (from == es.size() || slot == tportslots::kNone || (roles_[slot] & role) == 0) return;
  std::vector<tidx>& ids = lists[slot];
  auto run = es.begin() + static_cast<std::ptrdiff_t>(from);
  if (!ids.empty() && ids.back() == *run) ++run;
  ids.insert(ids.end(), run, es.end());
}

void tpathstore::second_slots(std::span<const tid> seq, std::vector<std::uint32_t>& out) const {
  for (tid p : seq) {
    const std::uint32_t slot = watched_.slot(p);
    if (slot != tportslots::kNone && (roles_[slot] & kSecond) != 0) out.push_back(slot);
  }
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

void tpathstore::note_ports(std::span<const tid> s) {
  for (tid p : s) note(p);
}

void tpathstore::index(tidx e, bool listed) {
  const tentry& en = entries_[e];
  list(starting_, kSecond, en.key.f, e);
  list(ending_, kFirst, en.key.s, e);
  if (en.nextra == 0) {
    const std::span<const tid> seq = shared_seq(en);
    for (tid p : seq) list(passing_, kSecond, p, e);
    note_ports(seq);
    return;
  }
  for (std::uint8_t i = 0; i < en.nextra; ++i) {
    list(passing_, kSecond, en.extra[i], e);
    note(en.extra[i]);  // the rest are noted
  }
  if (!listed) return;
  if (rules_of_[e] < rules_.size()) {
    // A copy of a tree's path that lacks some rules: the ports as they
    // stand, the rules put in.
    listed_seq_.reset();
    listed_.clear();
    walk(e, [&](tid p) {
      const std::uint32_t slot = watched_.slot(p);
      if (slot != tportslots::kNone && (roles_[slot] & kSecond) != 0) listed_.push_back(slot);
    });
  } else if (!listed_seq_ || !same_seq(en, *listed_seq_)) {
    // A copy passes the ports of the path it copies, as the copy made just
    // before it often does: the lists of those ports are found once for both.
    listed_seq_ = en;
    listed_.clear();
    second_slots(shared_seq(en), listed_);
  }
  for (std::uint32_t slot : listed_) append_once(passing_[slot], e);
}

void tpathstore::add(tpair key, tsequence seq) {
  grew(sizeof(tsequence) + sizeof(tid) * seq.size());
  added_.push_back(std::move(seq));
  index(push({key, &added_.back()}, true, static_cast<std::uint32_t>(rules_.size())));
}

void tpathstore::add_copy(tpair key, tidx from, std::initializer_list<tid> extra, bool after, bool listed) {
  assert(extra.size() >= 1 && extra.size() <= 2);
  // Its sequence as it stands now, of its own; a tree's path stays in the
  // tree unless a rule it lacks would meet the copy's own ports.
  materialize(from, copy_keeps_tree(from, extra, after));
  entries_[from].lent = true;
  tentry en = entries_[from];
  en.key = key;
  en.nextra = 0;
  en.lent = false;
  for (tid p : extra) en.extra[en.nextra++] = p;
  en.after = after;
  // A copy of a tree's path lacks the rules its path lacks (none of them
  // concerns the new register's ports), and is changed by them where its
  // path is.
  const bool tree = lazy(entries_[from]);
  const std::uint32_t rules = tree ? rules_of_[from] : static_cast<std::uint32_t>(rules_.size());
  const bool pending = tree && pending_.test(from);
  const tidx copy = push(en, true, rules);
  if (pending) pending_.set(copy);
  index(copy, listed);
}

void tpathstore::remove(tidx e) { dead_.set(e); }

bool tpathstore::changes(std::span<const tid> s, const trule& r) {
  const tid* const begin = s.data();
  const tid* const end = begin + s.size();
  for (const tid* at = find_port(begin, end, r.port); at != end; at = find_port(at + 1, end, r.port)) {
    if (at == begin || at[-1] != r.q) return true;
  }
  return false;
}

bool tpathstore::changes_as_it_stands(tidx e, const trule& r) const {
  bool hit = false;
  std::optional<tid> last;
  walk(e, [&](tid p) {
    if (p == r.port && last != r.q) hit = true;
    last = p;
  });
  return hit;
}

bool tpathstore::changed_by(tidx e, const trule& r, std::uint32_t now, bool fresh) const {
  const tentry& en = entries_[e];
  if (rules_of_[e] == now) {
    // It holds every rule.
    if (en.nextra == 0) return changes(shared_seq(en), r);
  } else if (fresh && std::find(en.extra, en.extra + en.nextra, r.q) == en.extra + en.nextra) {
    // An entry that lacks rules passes `r.port` without `r.q` before it
    // when `r.q` is new: no entry holds it but the copies of this cut,
    // which have it among their own ports and are looked at with their
    // rules.
    return true;
  }
  return changes_as_it_stands(e, r);
}

// The threads that decide for n entries whether a pass rule changes them.
unsigned tpathstore::pass_threads(std::size_t n) const {
  unsigned threads = threads_;
  if (threads == 0) threads = threads_for(n, kPassSharedFrom, kMostCutThreads);
  return static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(n, 1)));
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
  const std::size_t first = changed.size();
  const unsigned threads = fresh ? pass_threads(ids.size()) : 1;
  if (threads > 1) {
    // Nothing is brought up to date: each thread only reads, for a range
    // of the entries, and the ranges' changed entries join in order.
    std::vector<std::vector<tidx>> part(threads);
    run_ranges(threads, ids.size(), [&](unsigned t, std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) {
        const tidx e = ids[i];
        if (changed_by(e, rule, now, true)) part[t].push_back(e);
      }
    });
    for (const auto& run : part) changed.insert(changed.end(), run.begin(), run.end());
  } else {
    for (tidx e : ids) {
      if (!fresh) materialize(e);
      if (changed_by(e, rule, now, fresh)) changed.push_back(e);
    }
  }
  for (std::size_t i = first; i < changed.size(); ++i) pending_.set(changed[i]);
  list_run(passing_, kSecond, p, changed, first);
  if (q != p) list_run(passing_, kSecond, q, changed, first);
  std::uint32_t slot = watched_.slot(port);
  assert(slot != tportslots::kNone);
  note(p);
  note(q);
  last_as_q_[q] = now;
  rules_at_[slot].push_back(now);
  rules_end_[slot] = now + 1;
  rules_.push_back(rule);
}

template <class F>
void tpathstore::emit(F& put, std::optional<tid>& last, tid port, std::uint32_t first) const {
  std::uint32_t slot = watched_.slot(port);
  if (slot != tportslots::kNone && rules_end_[slot] > first) {
    const std::vector<std::uint32_t>& rs = rules_at_[slot];
    for (auto it = std::lower_bound(rs.begin(), rs.end(), first); it != rs.end(); ++it) {
      const trule& r = rules_[*it];
      if (last == r.q) continue;
      emit(put, last, r.p, *it + 1);
      emit(put, last, r.q, *it + 1);
    }
  }
  put(port);
  last = port;
}

template <class F>
void tpathstore::walk(tidx e, F&& put) const {
  const tentry& en = entries_[e];
  const std::uint32_t rules = rules_of_[e];
  std::optional<tid> last;
  each_port(en, [&](tid p) {
    // Most ports hold no rule the entry lacks: those are handed over here.
    const std::uint32_t slot = watched_.slot(p);
    if (slot == tportslots::kNone || rules_end_[slot] <= rules) {
      put(p);
      last = p;
    } else {
      emit(put, last, p, rules);
    }
  });
}

void tpathstore::build(tidx e, tsequence& out) const {
  out.clear();
  walk(e, [&](tid p) { out.push_back(p); });
}

bool tpathstore::copy_keeps_tree(tidx from, std::initializer_list<tid> extra, bool after) const {
  if (!lazy(entries_[from])) return true;
  // The rules `from` lacks would be put in by the copy's walk too: they
  // must not concern its own ports (as a pass, or as the port a pass is
  // behind), which new ports never do.
  const std::uint32_t lacking = rules_of_[from];
  for (tid x : extra) {
    const std::uint32_t slot = watched_.slot(x);
    if (slot != tportslots::kNone && rules_end_[slot] > lacking) return false;
  }
  if (!after) {
    auto it = last_as_q_.find(*(extra.end() - 1));
    if (it != last_as_q_.end() && it->second >= lacking) return false;
  }
  return true;
}

void tpathstore::materialize(tidx e, bool keep_tree) {
  tentry& en = entries_[e];
  // A tree's path keeps its place in the tree; the rules it lacks are put
  // in wherever it is read.
  if (keep_tree && lazy(en)) return;
  const auto all = static_cast<std::uint32_t>(rules_.size());
  if (pending_.test(e) || en.nextra != 0) {
    build(e, scratch_);
    if (en.nextra != 0 || en.lent || en.seq == nullptr) {
      // Copies keep the ports they share, and the trees theirs; this entry
      // takes new ones.
      grew(sizeof(tsequence) + sizeof(tid) * scratch_.size());
      added_.emplace_back(scratch_.begin(), scratch_.end());
      en.seq = &added_.back();
      en.nextra = 0;
      en.lent = false;
    } else {
      *en.seq = scratch_;  // exactly as large as it must be
      if (listed_seq_ && same_seq(en, *listed_seq_)) listed_seq_.reset();
    }
    pending_.reset(e);
  }
  rules_of_[e] = all;  // no other rule since the last one it holds concerns it
}

void tpathstore::prepare(const std::vector<tidx>& ids, std::size_t from, std::size_t to, tprepared& out) const {
  for (std::size_t i = from; i < to; ++i) {
    const tidx e = ids[i];
    const tentry& en = entries_[e];
    tprepared::titem item{};
    item.built = (pending_.test(e) || en.nextra != 0) && !lazy(en);  // as materialize() decides
    item.slots = static_cast<std::uint32_t>(out.slots.size());
    if (item.built) {
      // Exactly as large as it must be, as materialize() makes it.
      build(e, out.scratch);
      item.seq = static_cast<std::uint32_t>(out.seqs.size());
      second_slots(out.seqs.emplace_back(out.scratch.begin(), out.scratch.end()), out.slots);
    } else if (rules_of_[e] < rules_.size()) {
      build(e, out.scratch);  // a tree's path: the ports as they stand
      second_slots(out.scratch, out.slots);
    } else {
      second_slots(shared_seq(en), out.slots);
    }
    item.nslots = static_cast<std::uint32_t>(out.slots.size() - item.slots);
    out.items.push_back(item);
  }
}

void tpathstore::take_prepared(tidx e, tprepared& p, const tprepared::titem& item) {
  tentry& en = entries_[e];
  if (item.built) {
    tsequence& seq = p.seqs[item.seq];
    if (en.nextra != 0 || en.lent || en.seq == nullptr) {
      // Copies keep the ports they share, and the trees theirs; this entry
      // takes new ones.
      grew(sizeof(tsequence) + sizeof(tid) * seq.size());
      added_.push_back(std::move(seq));
      en.seq = &added_.back();
      en.nextra = 0;
      en.lent = false;
    } else {
      en.seq->swap(seq);
      if (listed_seq_ && same_seq(en, *listed_seq_)) listed_seq_.reset();
    }
    pending_.reset(e);
  }
  if (!lazy(en)) rules_of_[e] = static_cast<std::uint32_t>(rules_.size());
}

void tpathstore::list_copies(const std::vector<tcopies>& copies, unsigned threads) {
  // A list takes its copies in the order they were made, as one by one.
  run_parts(threads, [&](unsigned t) {
    for (const tcopies& c : copies) {
      const std::uint32_t* slots = c.prepared->slots.data() + c.item->slots;
      for (std::uint32_t k = 0; k < c.item->nslots; ++k) {
        const std::uint32_t slot = slots[k];
        if (slot % threads != t) continue;
        for (std::uint32_t j = 0; j < c.n; ++j) append_once(passing_[slot], c.first + j);
      }
    }
  });
}

std::vector<tpathstore::tidx> tpathstore::live_order() const {
  // Those of RO in their order, each added one after the entries of smaller
  // keys and after the older entries of its key (added ones sorted by key,
  // equal keys by number).
  struct tadded {
    std::uint64_t key;
    tidx e;
  };
  std::vector<tadded> added;
  for (tidx e = taken_; e < entries_.size(); ++e) {
    if (live(e)) added.push_back({radix_key(key(e)), e});
  }
  radix_sort(added, [](const tadded& a) { return a.key; });
  std::vector<tidx> order;
  order.reserve(entries_.size());
  auto next = added.begin();
  for (tidx e = 0; e < taken_; ++e) {
    if (!live(e)) continue;
    const std::uint64_t k = radix_key(key(e));
    for (; next != added.end() && next->key < k; ++next) order.push_back(next->e);
    order.push_back(e);
  }
  for (; next != added.end(); ++next) order.push_back(next->e);
  return order;
}

void tpathstore::print_ro(tufm_writer& w) {
  // The threads that write the list read the entries and the rules; none
  // changes them.
  print_long_list(w.sink(), live_order(), [this](tufm_writer& out, tidx e) {
    out.print_ro_entry_by(entries_[e].key, [&](auto&& put) { as_it_stands(e, put); });
  });
}

void tpathstore::collect(tlists& lists, [[maybe_unused]] std::uint8_t role, tid port, std::vector<tidx>& out) {
  std::uint32_t slot = watched_.slot(port);
  assert(slot != tportslots::kNone && (roles_[slot] & role) != 0);
  std::vector<tidx>& ids = lists[slot];
  std::erase_if(ids, [&](tidx e) { return !live(e); });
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
  // The trees built anew in RO order, every sequence with its rules.
  tro fresh;
  for (tidx e : live_order()) {
    scratch_.clear();
    as_it_stands(e, [&](tid p) { scratch_.push_back(p); });
    fresh.insert(entries_[e].key, scratch_);
  }
  fresh.seal();
  RO = std::move(fresh);
  entries_.clear();
  rules_of_.clear();
  dead_ = {};
  pending_ = {};
  added_.clear();
  rules_.clear();
}
