#include "loops/ro_index.h"

#include <algorithm>

#include "common/memory_limit.h"
#include "loops/radix_sort.h"

troindex::troindex(const tro& RO) {
  entries_.reserve(RO.size());
  const std::uint64_t ports = RO.ports();
  const std::uint64_t bytes = ports * sizeof(tid) + RO.size() * (sizeof(tentry) + 2 * sizeof(std::uint32_t) + 8);
  if (!room_for(bytes)) {
    throw no_room("loop scan: the " + std::to_string(RO.size()) + " paths of RO spelled out", bytes);
  }
  ports_.reserve(ports);
  tsequence seq;
  for (auto it = RO.begin(); it != RO.end(); ++it) {
    it.spell(seq);
    const std::size_t at = ports_.size();
    ports_.insert(ports_.end(), seq.begin(), seq.end());
    entries_.push_back(tentry{it.key(), std::span<const tid>(ports_.data() + at, seq.size())});
  }
  // By last port, equal ones in RO order.
  struct tlast {
    std::uint64_t key;
    std::uint32_t pos;
  };
  std::vector<tlast> last;
  last.reserve(entries_.size());
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    last.push_back({radix_key(entries_[i].key.s), i});
  }
  radix_sort(last, [](const tlast& l) { return l.key; });
  bylast_.reserve(last.size());
  for (const tlast& l : last) bylast_.push_back(l.pos);
}

void troindex::touching(const telset& ports, std::vector<std::uint32_t>& pos) const {
  pos.clear();
  for (tid port : ports) {
    // Binary searches for the run of entries with key f == port and the run
    // of positions with key s == port.
    auto fbegin =
        std::lower_bound(entries_.begin(), entries_.end(), port, [](const tentry& e, tid p) { return e.key.f < p; });
    auto fend = std::upper_bound(fbegin, entries_.end(), port, [](tid p, const tentry& e) { return p < e.key.f; });
    for (auto it = fbegin; it != fend; ++it) pos.push_back(static_cast<std::uint32_t>(it - entries_.begin()));
    auto sbegin = std::lower_bound(bylast_.begin(), bylast_.end(), port,
                                   [this](std::uint32_t e, tid p) { return entries_[e].key.s < p; });
    auto send =
        std::upper_bound(sbegin, bylast_.end(), port, [this](tid p, std::uint32_t e) { return p < entries_[e].key.s; });
    pos.insert(pos.end(), sbegin, send);
  }
  radix_sort(pos, [](std::uint32_t p) { return std::uint64_t{p}; });
  pos.erase(std::unique(pos.begin(), pos.end()), pos.end());
}
