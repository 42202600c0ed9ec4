/*
 * Sorts the ports and drops repeats, so a slot is an index into that array; the table only speeds
 * lookup.
 */
#include "loops/port_slots.h"

#include <algorithm>

tportslots::tportslots(std::vector<tid> ports) : ports_(std::move(ports)) {
  std::sort(ports_.begin(), ports_.end());
  ports_.erase(std::unique(ports_.begin(), ports_.end()), ports_.end());
  if (ports_.empty()) return;
  std::int64_t range = std::int64_t{ports_.back()} - ports_.front() + 1;
  // Up to 262144 ports the limit is 4194304 table entries, beyond that 16 per port.
  if (range > std::max<std::int64_t>(std::int64_t{1} << 22, 16 * static_cast<std::int64_t>(ports_.size()))) return;
  table_.assign(static_cast<std::size_t>(range), kNone);
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    table_[static_cast<std::size_t>(std::int64_t{ports_[i]} - ports_.front())] = static_cast<std::uint32_t>(i);
  }
}

std::uint32_t tportslots::search(tid port) const {
  auto it = std::lower_bound(ports_.begin(), ports_.end(), port);
  // Dereferencing is valid because slot() has already ruled out ports above the last one.
  return *it == port ? static_cast<std::uint32_t>(it - ports_.begin()) : kNone;
}
