#include "loops/port_owners.h"

#include <algorithm>
#include <cstdint>

tportowners::tportowners(const tidsetmap& PSI) {
  for (const auto& [el, ports] : PSI) {
    for (tid port : ports) owners_.try_emplace(port, el);
  }
  if (owners_.empty()) return;
  first_ = owners_.begin()->first;
  const std::int64_t range = std::int64_t{owners_.rbegin()->first} - first_ + 1;
  if (range > std::max<std::int64_t>(std::int64_t{1} << 22, 16 * static_cast<std::int64_t>(owners_.size()))) return;
  table_.assign(static_cast<std::size_t>(range), 0);
  for (const auto& [port, el] : owners_) table_[static_cast<std::size_t>(std::int64_t{port} - first_)] = el;
  owners_.clear();
}

tid tportowners::owner(tid port) const {
  if (!table_.empty()) {
    const std::int64_t i = std::int64_t{port} - first_;
    return i >= 0 && i < static_cast<std::int64_t>(table_.size()) ? table_[static_cast<std::size_t>(i)] : 0;
  }
  auto it = owners_.find(port);
  return it == owners_.end() ? 0 : it->second;
}
