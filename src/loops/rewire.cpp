#include "loops/rewire.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "common/parts.h"
#include "common/split_sizes.h"
#include "loops/radix_sort.h"

namespace {

// One more step on a path; "no path" stays "no path".
std::int32_t plus1(std::int32_t d) { return d == kNoPath ? d : d + 1; }

// Adds DELTA(to) = DELTA(from) + extra when DELTA has `from`; an existing
// entry of `to` keeps its value.
void derive_delta(tdelta& DELTA, tpair from, tpair to, bool extra) {
  auto d = DELTA.find(from);
  if (d == DELTA.end()) return;
  std::int32_t v = extra ? plus1(d->second) : d->second;
  DELTA.insert({to, v});
}

// The role of each watched port among the connections (first, second end).
std::vector<std::uint8_t> end_roles(const tportslots& watched, const std::vector<tid>& ends) {
  std::vector<std::uint8_t> roles(watched.size(), 0);
  for (std::size_t i = 0; i < ends.size(); ++i) {
    roles[watched.slot(ends[i])] |= i % 2 == 0 ? tpathstore::kFirst : tpathstore::kSecond;
  }
  return roles;
}

}  // namespace

trewirer::trewirer(tuua& uua, const std::vector<tid>& ends)
    : uua_(uua),
      watched_(ends),
      C_(uua.C, watched_),
      I_(uua.I, watched_),
      II_(uua.II, watched_),
      nodes_(uua.V),
      clocks_(uua),
      paths_(uua.RO, watched_, end_roles(watched_, ends)) {}

void trewirer::rewire(const tcut& cut, std::ostream& out) {
  // The new register's ports have just been entered into CI and GN.
  for (tid p : {cut.newport1, cut.newport2, cut.newport3}) clocks_.refresh(uua_, p);

  connections(cut);
  out << "I(";
  derive(I_, cut);
  I_.insert({cut.newport1, cut.newport1});
  I_.insert({cut.newport2, cut.newport2});
  out << "),II(";
  derive(II_, cut);
  out << "),";
  nodes(cut, out);
  out << "C/V-clk(";
  clock(cut);
  out << "),RO/DELTA(";
  paths(cut);
  out << "),";
}

// Only the pairs of C that hold port1 or port2 are changed, each as the walk
// over a snapshot of C would change it when it meets the pair; they are
// visited in the walk's order.
void trewirer::connections(const tcut& c) {
  std::vector<tpair> touched;
  for (tid p : {c.port1, c.port2}) {
    C_.from(p, touched);
    C_.to(p, touched);
  }
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  for (const tpair& p : touched) {
    if (p.f == c.port2) C_.erase(p);
    if (p.s == c.port2) C_.erase(p);
    if (p.f == c.port1) C_.insert({c.newport1, p.s});
    if (p.s == c.port1) C_.insert({p.f, c.newport1});
  }
  for (tpair p : {tpair{c.newport1, c.newport1}, tpair{c.newport2, c.newport2}, tpair{c.port1, c.newport1},
                  tpair{c.port2, c.newport2}, tpair{c.newport2, c.port2}, tpair{c.newport1, c.port1}}) {
    C_.insert(p);
  }
}

// The pairs derived from those leaving port2 or entering port1, and from
// the derived pairs in turn, until nothing new comes: every pair of the
// relation is visited, those added included.  Only such pairs derive
// anything, so the walk over the relation is replaced by a queue of them,
// which takes in every new pair that can derive more: O(k log k) for k
// pairs concerned.  (The new ports usually sort after port1 and port2, and
// then one ascending walk gives the same; not when the cut joins ports
// outside P with greater numbers.)
void trewirer::derive(tpairedset& rel, const tcut& c) {
  std::vector<tpair> first;
  rel.from(c.port2, first);
  rel.to(c.port1, first);
  tpairset queue(first.begin(), first.end());
  while (!queue.empty()) {
    tpair x = *queue.begin();
    queue.erase(queue.begin());
    auto add = [&](tpair y) {
      if (rel.insert(y) && (y.f == c.port2 || y.s == c.port1)) queue.insert(y);
    };
    if (x.f == c.port2) {
      add({c.newport1, x.s});
      add({c.newport2, x.s});
    }
    if (x.s == c.port1) {
      add({x.f, c.newport1});
      add({x.f, c.newport2});
    }
  }
}

// port2 leaves its node for a new one shared with newport2; newport1 takes
// its place.  A port on no node leaves nothing behind.
void trewirer::nodes(const tcut& c, std::ostream& out) {
  tid node = nodes_.node_of(c.port2);
  out << "V(" << node << ',';
  if (node != 0) {
    nodes_.remove(node, c.port2);
    nodes_.add(node, c.newport1);
  }
  out << nodes_.add_node({c.port2, c.newport2}) << "),";
}

// newport3 joins the node of the clock port, or a node of its own when the
// clock port lies on no node, and is wired both ways to every port there.
// The clock node holds the clock of every register, old and new, so these
// pairs are most of what the cutting adds to C: they are merged into C at
// the end when the rewiring cannot meet them.
void trewirer::clock(const tcut& c) {
  tid node = nodes_.node_of(clocks_.choose(uua_));
  if (node == 0) {
    node = nodes_.add_node({c.newport3});
  } else {
    nodes_.add(node, c.newport3);
  }
  C_.insert_star(c.newport3, uua_.V.at(node));
  C_.insert({c.newport3, c.newport3});
}

// DELTA of the key of each entry `ids` (once per entry) one step longer.
// Millions of entries change at a cut of a busy port.  Entries reach their
// DELTA entry through its place in DELTA's base: those of RO found for all
// of them in one walk once the cuts have lengthened enough of them, the
// others (the copies made by the cuts) as they are first searched.  The
// entries without a place are sorted by key, since the increments commute,
// and DELTA is walked forward along them, a step at a time while the next
// key is near, and searched anew where it is not.
void trewirer::add_one_step(const std::vector<tpathstore::tidx>& ids) {
  tdelta& DELTA = uua_.DELTA;
  const auto later = std::lower_bound(ids.begin(), ids.end(), paths_.taken());
  // The walk that finds the places costs about as much as searching a
  // thirty-second of RO and DELTA: worth it once that many were searched.
  searched_ += static_cast<std::size_t>(later - ids.begin());
  if (delta_at_.empty() && searched_ >= (paths_.taken() + DELTA.size()) / 32) place_delta();
  if (!delta_at_.empty()) delta_at_.resize(paths_.entries(), kNoPlace);
  keyed_.clear();
  auto by_key = [](const tkeyed& k) { return k.key; };
  const unsigned threads = step_threads(ids.size());
  if (threads == 1) {
    step_placed<false>(ids.begin(), ids.end(), keyed_);
    radix_sort(keyed_, by_key);
    step_keyed(keyed_, 0, keyed_.size());
    return;
  }
  // Entries of one key may be anywhere in the list: the increments are
  // atomic.  Each thread sorts the entries it could not place.
  std::vector<std::vector<tkeyed>> unplaced(threads);
  run_ranges(threads, ids.size(), [&](unsigned t, std::size_t from, std::size_t to) {
    step_placed<true>(ids.begin() + static_cast<std::ptrdiff_t>(from), ids.begin() + static_cast<std::ptrdiff_t>(to),
                      unplaced[t]);
    radix_sort(unplaced[t], by_key);
  });
  // Then the walks by ranges of keys, each range a thread's, so that no two
  // touch one DELTA entry; a thread walks its range of each sorted part.
  // The ranges' bounds are quantiles of keys drawn evenly from the parts.
  std::size_t total = 0;
  for (const auto& u : unplaced) total += u.size();
  const unsigned walkers = step_threads(total);
  std::vector<std::uint64_t> drawn;
  for (const auto& u : unplaced) {
    for (std::size_t j = 1; j <= 4 * walkers && !u.empty(); ++j)
      drawn.push_back(u[u.size() * j / (4 * walkers + 1)].key);
  }
  std::sort(drawn.begin(), drawn.end());
  // bounds[p * (walkers + 1) + w]: where range w starts in part p.
  std::vector<std::size_t> bounds(threads * (walkers + 1));
  for (unsigned p = 0; p < threads; ++p) {
    const auto& u = unplaced[p];
    std::size_t* b = &bounds[p * (walkers + 1)];
    b[0] = 0;
    b[walkers] = u.size();
    for (unsigned w = 1; w < walkers; ++w) {
      const std::uint64_t from = drawn[drawn.size() * w / walkers];
      b[w] = static_cast<std::size_t>(
          std::lower_bound(u.begin(), u.end(), from, [](const tkeyed& k, std::uint64_t v) { return k.key < v; }) -
          u.begin());
    }
  }
  run_parts(walkers, [&](unsigned w) {
    for (unsigned p = 0; p < threads; ++p) {
      const std::size_t* b = &bounds[p * (walkers + 1)];
      step_keyed(unplaced[p], b[w], b[w + 1]);
    }
  });
}

// The threads that work out ahead what the copies of n paths need.
unsigned trewirer::copy_threads(std::size_t n) { return threads_for(n, kCopySharedFrom, kMostCutThreads); }

// The threads that lengthen n entries.
unsigned trewirer::step_threads(std::size_t n) { return threads_for(n, kStepSharedFrom, kMostCutThreads); }

// The entries of [first, last) one step longer where their DELTA entry is
// placed; the others go to `unplaced`.
template <bool kAtomic>
void trewirer::step_placed(tids_it first, tids_it last, std::vector<tkeyed>& unplaced) {
  constexpr std::ptrdiff_t kAhead = 16;  // DELTA entries fetched ahead of their increment
  tdelta& DELTA = uua_.DELTA;
  for (tids_it at = first; at != last; ++at) {
    if (last - at > kAhead && at[kAhead] < delta_at_.size()) DELTA.prefetch(delta_at_[at[kAhead]]);
    if (auto* v = placed(*at)) {
      if constexpr (kAtomic) {
        std::atomic_ref<std::int32_t> d(v->second);
        std::int32_t was = d.load(std::memory_order_relaxed);
        while (was != kNoPath && !d.compare_exchange_weak(was, was + 1, std::memory_order_relaxed)) {
        }
      } else {
        v->second = plus1(v->second);
      }
    } else {
      unplaced.push_back({radix_key(paths_.key(*at)), *at});
    }
  }
}

// The entries run[from, to), sorted by key, one step longer through a walk
// of DELTA; their places are noted as they are found.
void trewirer::step_keyed(const std::vector<tkeyed>& run, std::size_t from, std::size_t to) {
  tdelta& DELTA = uua_.DELTA;
  auto it = DELTA.end();
  for (std::size_t i = from; i < to; ++i) {
    const tpair& k = paths_.key(run[i].e);
    if (it != DELTA.end() && !(k < it->first)) {
      int steps = 0;
      while (it != DELTA.end() && it->first < k && ++steps <= 8) ++it;
      if (it != DELTA.end() && it->first < k) it = DELTA.lower_bound(k);
    } else {
      it = DELTA.lower_bound(k);
    }
    if (it == DELTA.end() || it->first != k) continue;
    it->second = plus1(it->second);
    if (!delta_at_.empty()) {
      const std::size_t place = DELTA.base_place(it);
      if (place < kNoPlace) delta_at_[run[i].e] = static_cast<std::uint32_t>(place);
    }
  }
}

std::pair<const tpair, std::int32_t>* trewirer::placed(tpathstore::tidx e) {
  if (e >= delta_at_.size() || delta_at_[e] == kNoPlace) return nullptr;
  return uua_.DELTA.live_at(delta_at_[e]);
}

// The place in DELTA's base of the key of every entry of RO: one walk over
// both, which are in key order.
void trewirer::place_delta() {
  const tdelta& DELTA = uua_.DELTA;
  delta_at_.assign(paths_.taken(), kNoPlace);
  auto it = DELTA.begin();
  for (tpathstore::tidx e = 0; e < paths_.taken(); ++e) {
    const tpair& k = paths_.key(e);
    while (it != DELTA.end() && it->first < k) ++it;
    if (it == DELTA.end()) break;
    if (it->first == k) {
      const std::size_t place = DELTA.base_place(it);
      if (place < kNoPlace) delta_at_[e] = static_cast<std::uint32_t>(place);
    }
  }
}

// Two ascending runs of entries, [0, second) and [second, end), each once,
// become one list in RO order (key, then number).
void trewirer::in_ro_order(std::vector<tpathstore::tidx>& ids, std::ptrdiff_t second) {
  std::inplace_merge(ids.begin(), ids.begin() + second, ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  keyed_.clear();
  for (auto e : ids) keyed_.push_back({radix_key(paths_.key(e)), e});
  radix_sort(keyed_, [](const tkeyed& k) { return k.key; });
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = keyed_[i].e;
}

void trewirer::paths(const tcut& c) {
  const tid p1 = c.port1, p2 = c.port2, np1 = c.newport1, np2 = c.newport2;
  std::vector<tpathstore::tidx> ids;

  // The paths back over the cut connection are dropped.
  paths_.starting(p2, ids);
  for (auto e : ids) {
    if (paths_.key(e) == tpair{p2, p1}) paths_.remove(e);
  }

  // Paths leaving port2 get copies that start at the register's ports, paths
  // entering port1 copies that end there, in RO order.  Each copy's distance
  // is that of the path it copies (one more through both new ports), unless
  // DELTA has the copy's key already.  The copies' keys hold a new port, so
  // no path copied here reads a distance a copy enters, and the distances
  // are entered afterwards in key order (those beyond DELTA's last key are
  // appended to its base).  A path that already holds a new port (a
  // hand-written model can number ports so) could read one: then each
  // distance is entered as its copy is made.
  ids.clear();
  paths_.starting(p2, ids);
  const auto ending = static_cast<std::ptrdiff_t>(ids.size());
  paths_.ending(p1, ids);
  in_ro_order(ids, ending);
  const bool apart = std::none_of(ids.begin(), ids.end(), [&](auto e) {
    const tpair k = paths_.key(e);
    return k.f == np1 || k.f == np2 || k.s == np1 || k.s == np2;
  });
  tdelta& DELTA = uua_.DELTA;
  derived_.clear();
  // The distance of the path copied, when DELTA has one: through its place
  // for a path of RO once the places are known.
  const std::int32_t* dist = nullptr;
  auto distance_of = [&](tpathstore::tidx e, tpair k) -> const std::int32_t* {
    if (auto* v = placed(e)) return &v->second;
    auto d = DELTA.find(k);
    return d == DELTA.end() ? nullptr : &d->second;
  };
  auto derive = [&](tpair from, tpair to, bool extra) {
    if (!apart) {
      derive_delta(DELTA, from, to, extra);
    } else if (dist != nullptr) {
      derived_.push_back({to, extra ? plus1(*dist) : *dist});
    }
  };
  // Many paths are copied at a busy port: what each copy needs of the path
  // it copies (its sequence brought up to date with the rules, the watched
  // ports on it, its distance) is worked out ahead, a batch at a time, by
  // several threads, and taken over in order.
  const unsigned threads = copy_threads(ids.size());
  const bool shared = threads > 1;
  constexpr std::size_t kBatch = 1 << 14;
  std::vector<tpathstore::tprepared> prepared(threads);
  std::vector<std::size_t> first_of(threads + 1, 0);
  std::vector<const std::int32_t*> dists;
  // The batch's copies, listed at the ports they pass once it is done.
  std::vector<tpathstore::tcopies> copies;
  std::size_t batch_end = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto e = ids[i];
    const tpair k = paths_.key(e);
    const tpathstore::tprepared::titem* item = nullptr;
    unsigned t = 0;
    if (shared) {
      if (i == batch_end) {
        paths_.list_copies(copies, threads);
        copies.clear();
        const std::size_t from = i, to = std::min(ids.size(), i + kBatch);
        for (unsigned u = 0; u <= threads; ++u) first_of[u] = from + (to - from) * u / threads;
        dists.assign(to - from, nullptr);
        run_parts(threads, [&](unsigned u) {
          prepared[u].clear();
          paths_.prepare(ids, first_of[u], first_of[u + 1], prepared[u]);
          if (!apart) return;
          for (std::size_t j = first_of[u]; j < first_of[u + 1]; ++j) {
            dists[j - from] = distance_of(ids[j], paths_.key(ids[j]));
          }
        });
        batch_end = to;
      }
      t = static_cast<unsigned>(std::upper_bound(first_of.begin(), first_of.end(), i) - first_of.begin() - 1);
      item = &prepared[t].items[i - first_of[t]];
      paths_.take_prepared(e, prepared[t], *item);
      if (apart) dist = dists[i - first_of[0]];
    } else if (apart) {
      dist = distance_of(e, k);
    }
    const tpathstore::tidx first = paths_.entries();
    if (k.f == p2) {
      paths_.add_copy({np1, k.s}, e, {np1, np2}, false, !shared);
      derive(k, {np1, k.s}, true);
      paths_.add_copy({np2, k.s}, e, {np2}, false, !shared);
      derive(k, {np2, k.s}, false);
    }
    if (k.s == p1) {
      paths_.add_copy({k.f, np1}, e, {np1}, true, !shared);
      derive(k, {k.f, np1}, false);
      paths_.add_copy({k.f, np2}, e, {np1, np2}, true, !shared);
      derive(k, {k.f, np2}, true);
    }
    if (shared) copies.push_back({&prepared[t], item, first, paths_.entries() - first});
  }
  paths_.list_copies(copies, threads);
  // Equal keys keep their order, so the first distance of a key is entered,
  // as when each is entered at its copy; in key order, DELTA takes them in
  // one pass.
  radix_sort(derived_, [](const std::pair<tpair, std::int32_t>& d) { return radix_key(d.first); });
  DELTA.insert_sorted(derived_.begin(), derived_.end());

  // Every pass through port2 not already behind newport2 now goes through
  // the register; each changed path is one step longer.  The order does not
  // matter: the changes are independent and the DELTA increments commute.
  ids.clear();
  paths_.pass_through(p2, np1, np2, ids);
  add_one_step(ids);

  paths_.add({np1, p1}, {np1, p1});
  paths_.add({np2, p2}, {np1, p1, np2, p2});
}
