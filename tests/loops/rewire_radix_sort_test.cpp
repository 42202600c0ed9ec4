// The radix sort of the rewiring against std::stable_sort: pairs with
// negative, equal and far-apart ports, records that carry their place so
// that the order of equal keys shows, lengths around the small-input cut.
#include "loops/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct trec {
  tpair key;
  std::uint32_t place;
  friend bool operator==(const trec&, const trec&) = default;
};

TEST(RadixSort, PairKeysKeepThePairOrder) {
  const tpair ordered[] = {{INT32_MIN, 5}, {-3, INT32_MAX}, {-1, -1}, {0, INT32_MIN},
                           {0, 0},         {7, -2},         {7, 9},   {INT32_MAX, 0}};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_LT(radix_key(ordered[i]), radix_key(ordered[i + 1])) << i;
  }
}

TEST(RadixSort, SameAsStableSort) {
  std::mt19937 rng(11);
  for (std::size_t n : {0, 1, 2, 511, 512, 513, 5000, 100000}) {
    for (int spread : {3, 1000, 0}) {  // 0: any 32-bit value
      std::vector<trec> v(n);
      auto port = [&] { return spread == 0 ? static_cast<tid>(rng()) : static_cast<tid>(rng() % spread) - spread / 3; };
      for (std::uint32_t i = 0; i < n; ++i) v[i] = {{port(), port()}, i};
      std::vector<trec> want = v;
      std::stable_sort(want.begin(), want.end(), [](const trec& a, const trec& b) { return a.key < b.key; });
      radix_sort(v, [](const trec& r) { return radix_key(r.key); });
      EXPECT_EQ(v, want) << "n " << n << ", spread " << spread;
    }
  }
}

TEST(RadixSort, KeysSharingDigits) {
  // Every key the same but for one middle digit, and all keys equal.
  std::vector<std::uint64_t> v;
  for (std::uint64_t i = 0; i < 3000; ++i) v.push_back((std::uint64_t{0xABCDEF} << 40) | ((i * 7919) % 2048) << 22);
  std::vector<std::uint64_t> want = v;
  std::stable_sort(want.begin(), want.end());
  radix_sort(v, [](std::uint64_t k) { return k; });
  EXPECT_EQ(v, want);
  std::vector<std::uint64_t> same(1000, 42);
  radix_sort(same, [](std::uint64_t k) { return k; });
  EXPECT_EQ(same, std::vector<std::uint64_t>(1000, 42));
}

}  // namespace
