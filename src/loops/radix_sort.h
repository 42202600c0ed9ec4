// Stable sort of records by a 64-bit unsigned key, least significant digit
// first.  The rewiring sorts millions of paths by their (port, port) key; a
// comparison sort that looks each key up pays a cache miss per comparison,
// this pays a few sequential passes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/types.h"

// An identifier as an unsigned number in the identifiers' (signed) order.
inline std::uint32_t radix_key(tid id) { return static_cast<std::uint32_t>(id) ^ 0x80000000u; }
// A pair's key as an unsigned number in the pair's order (f, then s).
inline std::uint64_t radix_key(const tpair& p) { return std::uint64_t{radix_key(p.f)} << 32 | radix_key(p.s); }

// Sorts `v` by key(record), records of equal keys in their order before.
// O(n) time in six passes at most (digits that every key shares are
// skipped), and a second array of n records.
template <class T, class K>
void radix_sort(std::vector<T>& v, K&& key) {
  const std::size_t n = v.size();
  if (n < 512) {
    std::stable_sort(v.begin(), v.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    return;
  }
  constexpr int kBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  constexpr int kPasses = (64 + kBits - 1) / kBits;
  auto digit = [](std::uint64_t k, int pass) { return static_cast<std::size_t>(k >> (pass * kBits)) & (kBuckets - 1); };

  std::vector<std::array<std::size_t, kBuckets>> count(kPasses);
  for (const T& x : v) {
    const std::uint64_t k = key(x);
    for (int p = 0; p < kPasses; ++p) ++count[static_cast<std::size_t>(p)][digit(k, p)];
  }
  std::vector<T> other(n);
  T* from = v.data();
  T* to = other.data();
  const std::uint64_t first = key(v.front());
  for (int p = 0; p < kPasses; ++p) {
    auto& c = count[static_cast<std::size_t>(p)];
    if (c[digit(first, p)] == n) continue;  // one digit for all
    std::size_t at = 0;
    for (std::size_t& b : c) {
      const std::size_t k = b;
      b = at;
      at += k;
    }
    for (std::size_t i = 0; i < n; ++i) to[c[digit(key(from[i]), p)]++] = from[i];
    std::swap(from, to);
  }
  if (from != v.data()) v.swap(other);
}
