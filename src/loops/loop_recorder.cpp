/*
 * Counts the cut list's entries by a hash of key and sequence, and walks a key's entries only when
 * that count is above zero. The counts stay right only while the list is changed through record().
 */
#include "loops/loop_recorder.h"

namespace {

// splitmix64 finaliser over each value in turn.
std::uint64_t mix(std::uint64_t h, tid v) {
  h ^= static_cast<std::uint32_t>(v);
  h += 0x9e3779b97f4a7c15ULL;
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
  return h ^ (h >> 31);
}

std::uint64_t hash_loop(const tpair& key, const tsequence& seq) {
  std::uint64_t h = mix(mix(seq.size(), key.f), key.s);
  for (tid p : seq) h = mix(h, p);
  return h;
}

}  // namespace

tlooprecorder::tlooprecorder(tro& loopscut) : loopscut_(loopscut) {
  for (const auto& [key, seq] : loopscut_) ++held_[hash_loop(key, seq)];
}

void tlooprecorder::record(const tpair& key, const tsequence& seq) {
  const std::uint64_t h = hash_loop(key, seq);
  std::uint32_t& held = held_[h];
  // A count above zero may be a mere hash collision; the sequences are therefore compared, and
  // without a match nothing is erased.
  if (held > 0) {
    for (auto it = loopscut_.lower_bound(key); it != loopscut_.end() && it->first == key; ++it) {
      if (it->second == seq) {
        loopscut_.erase(it);
        --held;
        break;
      }
    }
  }
  loopscut_.insert({key, seq});
  ++held;
}
