/*
 * Builds a flat table of the RO entries that start or end at each element, and notes which
 * elements own each entry's two end ports. Elements are numbered first, then their steps are laid
 * end to end in `steps_`, with `offsets_` marking where each run begins. Owners come last because
 * they are looked up in the finished `ids_`. One thread or many give the same table.
 */
#include "loops/element_paths.h"

#include <algorithm>
#include <atomic>

#include "common/memory_limit.h"
#include "common/parts.h"

telementpaths::telementpaths(const tidsetmap& PSI, const troindex& ro, const tportowners& owners, unsigned threads) {
  // A path is a step of the elements at its two ends, made once in a
  // thread's share and once joined, and has its ends noted.
  const std::uint64_t bytes =
      std::uint64_t{ro.entries().size()} * (4 * sizeof(tstep) + sizeof(std::pair<tindex, tindex>));
  if (!room_for(bytes)) {
    throw no_room("loop scan: the steps of the " + std::to_string(ro.entries().size()) + " paths of RO", bytes);
  }
  std::vector<const telset*> sets;
  ids_.reserve(PSI.size());
  sets.reserve(PSI.size());
  for (const auto& [el, ports] : PSI) {
    ids_.push_back(el);
    sets.push_back(&ports);
  }
  threads = std::max(threads, 1u);
  auto steps_of = [&](std::size_t i, std::vector<std::uint32_t>& touching, std::vector<tstep>& out) {
    const telset& ports = *sets[i];
    ro.touching(ports, touching);
    for (std::uint32_t pos : touching) {
      const tpair& key = ro.entries()[pos].key;
      out.push_back(tstep{pos, ports.contains(key.f), ports.contains(key.s)});
    }
  };
  offsets_.reserve(ids_.size() + 1);
  // The leading 0 lets steps(i) read offsets_[i + 1] for the last element too: runs of 2, 0 and 3
  // steps give 0, 2, 2, 5.
  offsets_.push_back(0);
  if (threads == 1) {
    std::vector<std::uint32_t> touching;
    for (std::size_t i = 0; i < ids_.size(); ++i) {
      steps_of(i, touching, steps_);
      offsets_.push_back(static_cast<std::uint32_t>(steps_.size()));
    }
  } else {
    // Chunks of elements go to whichever thread is free; their steps are
    // joined in element order.
    constexpr std::size_t kChunk = 64;
    // Rounded up, so 130 elements make 3 chunks, the last of 2.
    const std::size_t chunks = (ids_.size() + kChunk - 1) / kChunk;
    std::vector<std::vector<tstep>> found(chunks);
    std::vector<std::vector<std::uint32_t>> ends(chunks);  // within the chunk's steps, per element
    // Relaxed order is enough: the counter only hands out distinct chunk numbers, and a chunk's
    // vectors are written by the one thread that drew it.
    std::atomic<std::size_t> next{0};
    run_parts(threads, [&](unsigned) {
      std::vector<std::uint32_t> touching;
      for (std::size_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
        for (std::size_t i = c * kChunk; i < std::min(ids_.size(), (c + 1) * kChunk); ++i) {
          steps_of(i, touching, found[c]);
          ends[c].push_back(static_cast<std::uint32_t>(found[c].size()));
        }
      }
    });
    std::size_t total = 0;
    for (const auto& f : found) total += f.size();
    steps_.reserve(total);
    for (std::size_t c = 0; c < chunks; ++c) {
      // Ends count from the chunk's own start: with 10 steps already joined, ends 2 and 5 become
      // 12 and 15.
      const auto at = static_cast<std::uint32_t>(steps_.size());
      for (std::uint32_t e : ends[c]) offsets_.push_back(at + e);
      steps_.insert(steps_.end(), found[c].begin(), found[c].end());
      // The swap gives the chunk's memory back at once; clear() would keep it.
      std::vector<tstep>().swap(found[c]);
    }
  }
  auto dense = [&](tid port) {
    const tid el = owners.owner(port);
    return el == 0 ? kNone : index(el);
  };
  const auto& entries = ro.entries();
  ends_.resize(entries.size());
  run_ranges(threads, entries.size(), [&](unsigned, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) ends_[i] = {dense(entries[i].key.f), dense(entries[i].key.s)};
  });
}

telementpaths::tindex telementpaths::index(tid element) const {
  // `ids_` ascends because PSI is walked in key order. The search may stop at the next greater id,
  // hence the equality test: with ids 3, 7, 9, index(7) is 1 and index(8) is kNone.
  auto it = std::lower_bound(ids_.begin(), ids_.end(), element);
  return it != ids_.end() && *it == element ? static_cast<tindex>(it - ids_.begin()) : kNone;
}
