#include "loops/star_pairs.h"

#include <algorithm>
#include <cstdint>

void tstarpairs::start(tid centre) {
  if (!stars_.empty()) stars_.back().end = ports_.size();
  stars_.push_back({centre, ports_.size(), ports_.size()});
}

// (centre, port) pairs: the stars by centre, each star's ports in order.
std::vector<tpair> tstarpairs::forward() const {
  std::vector<const tstar*> order;
  for (const tstar& s : stars_) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(), [](auto a, auto b) { return a->centre < b->centre; });
  std::vector<tpair> pairs;
  pairs.reserve(ports_.size());
  for (const tstar* s : order) {
    for (std::size_t i = s->begin; i < s->end; ++i) pairs.push_back({s->centre, ports_[i]});
  }
  // Two stars of one centre interleave their ports.
  if (!std::is_sorted(pairs.begin(), pairs.end())) std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// (port, centre) pairs: a counting sort by port of the pairs taken in order
// of centre, when the ports lie in a range of about their number.
std::vector<tpair> tstarpairs::reverse() const {
  std::vector<tpair> pairs(ports_.size());
  if (ports_.empty()) return pairs;
  auto [lo, hi] = std::minmax_element(ports_.begin(), ports_.end());
  const std::int64_t low = *lo, range = std::int64_t{*hi} - low + 1;
  if (range > 2 * static_cast<std::int64_t>(ports_.size()) + 65536) {
    std::size_t k = 0;
    for (const tstar& s : stars_) {
      for (std::size_t i = s.begin; i < s.end; ++i) pairs[k++] = {ports_[i], s.centre};
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }
  std::vector<std::size_t> at(static_cast<std::size_t>(range) + 1, 0);
  for (tid p : ports_) ++at[static_cast<std::size_t>(p - low) + 1];
  for (std::size_t i = 1; i < at.size(); ++i) at[i] += at[i - 1];
  std::vector<const tstar*> order;
  for (const tstar& s : stars_) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(), [](auto a, auto b) { return a->centre < b->centre; });
  for (const tstar* s : order) {
    for (std::size_t i = s->begin; i < s->end; ++i) {
      pairs[at[static_cast<std::size_t>(ports_[i] - low)]++] = {ports_[i], s->centre};
    }
  }
  return pairs;
}

void tstarpairs::merge_into(tpairset& set) {
  if (ports_.empty()) {
    stars_.clear();
    return;
  }
  stars_.back().end = ports_.size();
  const std::vector<tpair> a = forward();
  const std::vector<tpair> b = reverse();
  stars_ = {};
  ports_ = {};

  // Three sorted sources into one set, each pair once.
  tpairset merged;
  bool any = false;
  tpair last;
  auto old = set.begin();
  std::size_t i = 0, j = 0;
  for (;;) {
    const tpair* next = nullptr;
    if (old != set.end()) next = &*old;
    if (i < a.size() && (!next || a[i] < *next)) next = &a[i];
    if (j < b.size() && (!next || b[j] < *next)) next = &b[j];
    if (!next) break;
    const tpair p = *next;
    if (!any || last < p) merged.insert(merged.end(), p);
    any = true;
    last = p;
    if (old != set.end() && *old == p) ++old;
    if (i < a.size() && a[i] == p) ++i;
    if (j < b.size() && b[j] == p) ++j;
  }
  set = std::move(merged);
}
