/*
 * Builds an inverse index by sorting (key, member) entries and splitting them into two parallel
 * vectors, which of() searches by halving.
 */
#include "analysis/id_groups.h"

#include <algorithm>

tid_groups::tid_groups(std::vector<std::pair<tid, tid>> entries) {
  std::sort(entries.begin(), entries.end());
  keys_.reserve(entries.size());
  members_.reserve(entries.size());
  for (const auto& [key, member] : entries) {
    keys_.push_back(key);
    members_.push_back(member);
  }
}

std::span<const tid> tid_groups::of(tid key) const {
  // For keys 2, 2, 5, asking for 2 gives positions 0 to 2, and asking for 3 gives an empty span.
  // The span points into members_, so it must not outlive the object.
  const auto [lo, hi] = std::equal_range(keys_.begin(), keys_.end(), key);
  return {members_.data() + (lo - keys_.begin()), static_cast<std::size_t>(hi - lo)};
}

tid_groups ports_by_owner(const tidmap& IPSI, const telset& filter) {
  std::vector<std::pair<tid, tid>> owned;
  for (const auto& [port, el] : IPSI) {
    if (filter.contains(port)) owned.emplace_back(el, port);
  }
  return tid_groups(std::move(owned));
}

tid_groups holders_by_member(const tidsetmap& sets) {
  std::vector<std::pair<tid, tid>> held;
  for (const auto& [key, set] : sets) {
    for (tid member : set) held.emplace_back(member, key);
  }
  return tid_groups(std::move(held));
}
