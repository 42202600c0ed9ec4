// The flat relations against the B-trees they stand in for: random sequences
// of every operation, both containers side by side, compared after each step
// (contents in both directions, sizes, and where the returned iterators
// point).
#include "flat/flat_relation.h"

#include <gtest/gtest.h>

#include <absl/container/btree_map.h>
#include <absl/container/btree_set.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "model/types.h"

namespace {

using ufm_flat::tflat_relation;

using tset = tflat_relation<tpair, tpair, absl::btree_set<tpair>, false>;
using tmap = tflat_relation<tpair, std::pair<const tpair, int>, absl::btree_map<tpair, int>, false>;
using tmulti = tflat_relation<tpair, std::pair<const tpair, int>, absl::btree_multimap<tpair, int>, true>;

template <class F>
struct tcase;
template <>
struct tcase<tset> {
  using ref = absl::btree_set<tpair>;
  static tpair value(tpair k, int) { return k; }
  static const tpair& key(const tpair& v) { return v; }
  template <class C>
  static auto emplace_end(C& c, tpair k, int) {
    return c.emplace_hint(c.end(), k);
  }
};
struct tpairs_case {
  static std::pair<const tpair, int> value(tpair k, int v) { return {k, v}; }
  static const tpair& key(const std::pair<const tpair, int>& v) { return v.first; }
  template <class C>
  static auto emplace_end(C& c, tpair k, int v) {
    return c.emplace_hint(c.end(), k, v);
  }
};
template <>
struct tcase<tmap> : tpairs_case {
  using ref = absl::btree_map<tpair, int>;
};
template <>
struct tcase<tmulti> : tpairs_case {
  using ref = absl::btree_multimap<tpair, int>;
};

template <class A, class B>
void expect_same(const A& flat, const B& ref, int step) {
  ASSERT_EQ(flat.size(), ref.size()) << "step " << step;
  ASSERT_EQ(flat.empty(), ref.empty()) << "step " << step;
  ASSERT_TRUE(std::equal(flat.begin(), flat.end(), ref.begin(), ref.end())) << "step " << step;
  ASSERT_TRUE(std::equal(flat.rbegin(), flat.rend(), ref.rbegin(), ref.rend())) << "step " << step;
}

// Where an iterator points, as a distance from the start (end: the size).
template <class C, class It>
std::ptrdiff_t where(C& c, It it) {
  return std::distance(c.begin(), it);
}

template <class F>
void run_sequences(unsigned seeds, int steps) {
  using T = tcase<F>;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int span = 2 + pick(7);  // keys (a, b) with a, b below span
    auto key = [&] { return tpair{pick(span), pick(span)}; };
    F flat;
    typename T::ref ref;
    int serial = 0;
    // A sorted run first, as a reader or the path search fills a relation;
    // now and then an entry out of order, or a key again.
    tpair last{0, 0};
    for (int n = pick(40); n > 0; --n) {
      if (pick(6) == 0) {
        last = key();
      } else if (pick(3) != 0) {
        last = pick(2) ? tpair{last.f, last.s + 1} : tpair{last.f + 1, pick(span)};
      }
      auto v = T::value(last, ++serial);
      flat.emplace_hint(flat.end(), v);
      ref.emplace_hint(ref.end(), v);
    }
    ASSERT_NO_FATAL_FAILURE(expect_same(flat, ref, 0));
    for (int step = 1; step <= steps; ++step) {
      const tpair k = key();
      switch (pick(13)) {
        case 0:
        case 1: {  // insert
          auto v = T::value(k, ++serial);
          auto a = flat.insert(v);
          auto b = ref.insert(v);
          if constexpr (std::is_same_v<F, tmulti>) {
            ASSERT_EQ(where(flat, a), where(ref, b));
          } else {
            ASSERT_EQ(a.second, b.second);
            ASSERT_EQ(where(flat, a.first), where(ref, b.first));
          }
          break;
        }
        case 2: {  // insert at the end, as readers do
          tpair at = ref.empty() ? k : T::key(*ref.rbegin());
          if (pick(2)) at = tpair{at.f, at.s + pick(2)};
          auto a = T::emplace_end(flat, at, ++serial);
          auto b = T::emplace_end(ref, at, serial);
          ASSERT_EQ(where(flat, a), where(ref, b));
          break;
        }
        case 3: {  // erase a key
          ASSERT_EQ(flat.erase(k), ref.erase(k));
          break;
        }
        case 4: {  // erase at a position, or a range
          if (ref.empty()) break;
          const int i = pick(static_cast<int>(ref.size()));
          const int n = pick(3) == 0 ? pick(static_cast<int>(ref.size()) - i + 1) : -1;
          if (n < 0) {
            auto a = flat.erase(std::next(flat.begin(), i));
            auto b = ref.erase(std::next(ref.begin(), i));
            ASSERT_EQ(where(flat, a), where(ref, b));
          } else {
            auto a = flat.erase(std::next(flat.cbegin(), i), std::next(flat.cbegin(), i + n));
            auto b = ref.erase(std::next(ref.begin(), i), std::next(ref.begin(), i + n));
            ASSERT_EQ(where(flat, a), where(ref, b));
          }
          break;
        }
        case 5: {  // lookups
          ASSERT_EQ(flat.contains(k), ref.contains(k));
          ASSERT_EQ(flat.count(k), ref.count(k));
          ASSERT_EQ(where(flat, flat.find(k)), where(ref, ref.find(k)));
          ASSERT_EQ(where(flat, flat.lower_bound(k)), where(ref, ref.lower_bound(k)));
          ASSERT_EQ(where(flat, flat.upper_bound(k)), where(ref, ref.upper_bound(k)));
          const F& cflat = flat;
          auto [lo, hi] = cflat.equal_range(k);
          ASSERT_EQ(std::distance(lo, hi), static_cast<std::ptrdiff_t>(ref.count(k)));
          break;
        }
        case 6: {  // change values in place, or through indexing
          if constexpr (!std::is_same_v<F, tset>) {
            if constexpr (std::is_same_v<F, tmap>) {
              if (pick(2)) {
                flat[k] += 7;
                ref[k] += 7;
                break;
              }
            }
            auto a = flat.lower_bound(k);
            auto b = ref.lower_bound(k);
            for (; a != flat.end() && pick(3) != 0; ++a, ++b) {
              a->second = ++serial;
              b->second = serial;
            }
          }
          break;
        }
        case 7: {  // walk from a lookup both ways
          auto a = flat.lower_bound(k);
          auto b = ref.lower_bound(k);
          for (int n = pick(6); n > 0 && a != flat.begin(); --n) {
            --a;
            --b;
            ASSERT_EQ(*a, *b);
          }
          for (int n = pick(6); n > 0 && a != flat.end(); --n, ++a, ++b) ASSERT_EQ(*a, *b);
          ASSERT_EQ(a == flat.end(), b == ref.end());
          break;
        }
        case 8: {  // copies and moves
          F copy = flat;
          ASSERT_TRUE(copy == flat);
          F moved = std::move(copy);
          ASSERT_TRUE(moved == flat);
          // NOLINTNEXTLINE(bugprone-use-after-move): what a move leaves is checked
          ASSERT_TRUE(copy.empty());
          if (pick(4) == 0) flat = moved;
          break;
        }
        case 9:  // into the base
          if (pick(4) == 0) flat.compact();
          break;
        case 10:  // now and then, start over
          if (pick(20) == 0) {
            flat.clear();
            ref.clear();
          }
          break;
        case 11: {  // another relation's entries appended, as the second reader's are
          F other;
          typename T::ref other_ref;
          tpair at = ref.empty() ? k : T::key(*ref.rbegin());
          for (int n = pick(6); n > 0; --n) {
            if (pick(5) == 0)
              at = key();
            else
              at = tpair{at.f, at.s + pick(2)};
            auto v = T::value(at, ++serial);
            other.emplace_hint(other.end(), v);
            other_ref.emplace_hint(other_ref.end(), v);
          }
          if (pick(3) == 0 && !other_ref.empty()) {
            other.erase(other.begin());
            other_ref.erase(other_ref.begin());
          }
          flat.append(std::move(other));
          for (auto& v : other_ref) ref.emplace_hint(ref.end(), v);
          // NOLINTNEXTLINE(bugprone-use-after-move): what a move leaves is checked
          ASSERT_TRUE(other.empty());
          break;
        }
        default: {  // a range of values
          std::vector<typename T::ref::value_type> vs;
          for (int n = pick(4); n > 0; --n) vs.push_back(T::value(key(), ++serial));
          flat.insert(vs.begin(), vs.end());
          ref.insert(vs.begin(), vs.end());
          break;
        }
      }
      ASSERT_NO_FATAL_FAILURE(expect_same(flat, ref, step)) << "seed " << seed;
    }
  }
}

TEST(FlatRelation, SetAsTheBTree) { run_sequences<tset>(300, 200); }
TEST(FlatRelation, MapAsTheBTree) { run_sequences<tmap>(300, 200); }
TEST(FlatRelation, MultimapAsTheBTreeInInsertionOrder) { run_sequences<tmulti>(300, 200); }

// A sorted run (keys again, keys in the base, erased there, in the overlay,
// between and beyond them) enters a map as one emplace after the other.
TEST(FlatRelation, SortedRunEntersAsOneByOne) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int span = 2 + pick(30);
    auto key = [&] { return tpair{pick(span), pick(span)}; };
    tmap flat;
    for (int a = 0; a < span; ++a) {
      for (int b = 0; b < span; ++b) {
        if (pick(3) == 0) flat.emplace_hint(flat.end(), tpair{a, b}, a * 100 + b);
      }
    }
    for (int n = pick(20); n > 0; --n) flat.insert({key(), -1});
    for (int n = pick(20); n > 0; --n) flat.erase(key());
    std::vector<std::pair<tpair, int>> run;
    for (int n = pick(200); n > 0; --n)
      run.push_back({pick(8) == 0 ? tpair{span + pick(3), pick(span)} : key(), 1000 + n});
    std::stable_sort(run.begin(), run.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    tmap one_by_one = flat;
    for (const auto& [k, v] : run) one_by_one.emplace(k, v);
    flat.insert_sorted(run.begin(), run.end());
    ASSERT_NO_FATAL_FAILURE(expect_same(flat, one_by_one, static_cast<int>(seed)));
    ASSERT_EQ(flat.overlay_entries(), one_by_one.overlay_entries()) << "seed " << seed;
  }
}

// Entries that arrive in order stay in the base; the overlay takes the rest,
// and compaction moves everything into the base.
TEST(FlatRelation, InOrderEntriesFormTheBase) {
  tmulti m;
  for (int i = 0; i < 100000; ++i) m.emplace_hint(m.end(), tpair{i / 10, 0}, i);
  EXPECT_EQ(m.base_entries(), 100000u);
  EXPECT_EQ(m.overlay_entries(), 0u);
  m.insert({tpair{5, 0}, -1});
  m.erase(m.find(tpair{7, 0}));
  EXPECT_EQ(m.overlay_entries(), 1u);
  EXPECT_EQ(m.dead_entries(), 1u);
  auto [lo, hi] = m.equal_range(tpair{5, 0});
  std::vector<int> fives;
  for (; lo != hi; ++lo) fives.push_back(lo->second);
  EXPECT_EQ(fives, (std::vector<int>{50, 51, 52, 53, 54, 55, 56, 57, 58, 59, -1}));
  m.compact();
  EXPECT_EQ(m.base_entries(), 99999u + 1);
  EXPECT_EQ(m.overlay_entries(), 0u);
  EXPECT_EQ(m.count(tpair{5, 0}), 11u);
  EXPECT_EQ(m.count(tpair{7, 0}), 9u);
}

TEST(FlatRelation, BasePlacesSurviveInsertAndErase) {
  tmap m;
  for (int i = 0; i < 50000; ++i) m.emplace_hint(m.end(), tpair{i, 0}, i);
  const std::size_t at = m.base_place(m.find(tpair{777, 0}));
  const std::size_t last = m.base_place(m.find(tpair{49999, 0}));
  ASSERT_NE(at, tmap::kNoPlace);
  for (int i = 0; i < 20000; ++i) m.insert({tpair{i, 1}, -i});  // all into the overlay
  EXPECT_EQ(m.base_place(m.find(tpair{5, 1})), tmap::kNoPlace);
  EXPECT_EQ(m.base_place(m.end()), tmap::kNoPlace);
  ASSERT_NE(m.live_at(at), nullptr);
  EXPECT_EQ(m.live_at(at)->first, (tpair{777, 0}));
  m.live_at(at)->second = -5;
  EXPECT_EQ(m.at(tpair{777, 0}), -5);
  m.erase(m.find(tpair{777, 0}));
  EXPECT_EQ(m.live_at(at), nullptr);
  EXPECT_EQ(m.live_at(last)->second, 49999);
  EXPECT_EQ(m.live_at(m.base_entries()), nullptr);
}

// The erased entries of a base against a plain bit per entry, on sizes
// that need one, two and three levels; and the first live entry asked for
// after every erase from the front, which must not rescan what is erased.
TEST(FlatRelation, DeadBitsFindTheNextAndPreviousLiveEntry) {
  std::mt19937 rng(5);
  for (std::size_t n : {1u, 63u, 64u, 65u, 700u, 40000u, 300000u}) {
    ufm_flat::tdead_bits bits;
    std::vector<bool> dead(n, false);
    bits.cover(n);
    auto next = [&](std::size_t i) {
      while (i < n && dead[i]) ++i;
      return i;
    };
    auto prev = [&](std::size_t i) {
      while (i > 0)
        if (!dead[--i]) return i;
      return ufm_flat::tdead_bits::kNone;
    };
    for (int step = 0; step < 3000; ++step) {
      // Erase runs, so that whole words and words of words fill up.
      std::size_t at = rng() % n, len = 1 + rng() % (step % 3 == 0 ? 5000 : 3);
      for (std::size_t i = at; i < std::min(n, at + len); ++i) {
        if (rng() % 8 == 0 && dead[i]) {
          bits.reset(i);
          dead[i] = false;
        } else if (!dead[i]) {
          bits.set(i);
          dead[i] = true;
        }
      }
      const std::size_t q = rng() % (n + 1);
      ASSERT_EQ(std::min(bits.next_live(q), n), next(q)) << n << " " << step;
      ASSERT_EQ(bits.prev_live(q), prev(q)) << n << " " << step;
    }
  }
  tset big;
  for (int i = 0; i < 1000000; ++i) big.emplace_hint(big.end(), tpair{i, 0});
  for (int i = 0; i < 1000000; ++i) {
    ASSERT_EQ(*big.begin(), (tpair{i, 0}));
    big.erase(big.begin());
  }
  EXPECT_TRUE(big.empty());
}

// A large relation appended to a large one takes over its blocks; the
// rest of the last block before them holds erased entries, which nothing
// may see: lookups of the last key before them, erasing and inserting it
// again, counts, and walks across them both ways.
TEST(FlatRelation, LargeAppendTakesOverTheBlocks) {
  std::mt19937 rng(9);
  auto run = [&](auto flat, auto ref, auto value) {
    using F = decltype(flat);
    const std::size_t block = ufm_flat::tchunked_array<typename F::value_type>::kBlock;
    F second;
    auto second_ref = ref;
    int serial = 0;
    for (std::size_t i = 0; i < block + 1000; ++i) {
      auto v = value(tpair{static_cast<tid>(i / 3), static_cast<tid>(i % 3)}, ++serial);
      flat.emplace_hint(flat.end(), v);
      ref.emplace_hint(ref.end(), v);
    }
    for (std::size_t i = 0; i < block + 77; ++i) {
      auto v = value(tpair{static_cast<tid>(block + i / 2), static_cast<tid>(i % 2)}, ++serial);
      second.emplace_hint(second.end(), v);
      second_ref.emplace_hint(second_ref.end(), v);
    }
    flat.append(std::move(second));
    for (auto& v : second_ref) ref.emplace_hint(ref.end(), v);
    // NOLINTNEXTLINE(bugprone-use-after-move): what a move leaves is checked
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(flat.base_entries(), 3 * block + 77);  // the blocks moved, not the entries
    ASSERT_NO_FATAL_FAILURE(expect_same(flat, ref, 0));
    // The last key before the appended ones.
    tpair last;
    if constexpr (std::is_same_v<typename F::value_type, tpair>)
      last = *std::prev(ref.lower_bound(tpair{static_cast<tid>(block), 0}));
    else
      last = std::prev(ref.lower_bound(tpair{static_cast<tid>(block), 0}))->first;
    for (int step = 0; step < 200; ++step) {
      const tpair k =
          step % 4 == 0 ? last : tpair{static_cast<tid>(block / 3 + 330 + rng() % 12), static_cast<tid>(rng() % 3)};
      ASSERT_EQ(flat.count(k), ref.count(k));
      ASSERT_EQ(flat.find(k) == flat.end(), ref.find(k) == ref.end());
      if (ref.find(k) != ref.end()) {
        ASSERT_EQ(*flat.find(k), *ref.find(k));
      }
      ASSERT_EQ(*flat.upper_bound(k), *ref.upper_bound(k));  // never the end: appended keys follow
      if (rng() % 2) {
        ASSERT_EQ(flat.erase(k), ref.erase(k));
      } else {
        auto v = value(k, ++serial);
        flat.insert(v);
        ref.insert(v);
      }
      auto a = flat.upper_bound(last);
      auto b = ref.upper_bound(last);
      for (int n = 0; n < 5 && b != ref.begin(); ++n) {
        --a;
        --b;
        ASSERT_EQ(*a, *b);
      }
    }
    ASSERT_NO_FATAL_FAILURE(expect_same(flat, ref, 1));
    flat.compact();
    ASSERT_NO_FATAL_FAILURE(expect_same(flat, ref, 2));
  };
  run(tset{}, absl::btree_set<tpair>{}, [](tpair k, int) { return k; });
  run(tmap{}, absl::btree_map<tpair, int>{}, [](tpair k, int v) { return std::pair<const tpair, int>(k, v); });
  run(tmulti{}, absl::btree_multimap<tpair, int>{}, [](tpair k, int v) { return std::pair<const tpair, int>(k, v); });
}

// Values that own memory (a path's ports) survive the base's growth, copies
// and compaction.
TEST(FlatRelation, OwningValuesMoveWithTheBase) {
  using tpaths = tflat_relation<tpair, std::pair<const tpair, std::vector<tid>>,
                                absl::btree_multimap<tpair, std::vector<tid>>, true>;
  tpaths p;
  absl::btree_multimap<tpair, std::vector<tid>> ref;
  for (int i = 0; i < 5000; ++i) {
    const tpair k{i % 7 == 3 ? i / 2 : i, 1};
    std::vector<tid> ports(static_cast<std::size_t>(i % 9), i);
    p.emplace_hint(p.end(), k, ports);
    ref.emplace_hint(ref.end(), k, ports);
  }
  tpaths copy = p;
  copy.compact();
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), ref.begin(), ref.end()));
  EXPECT_TRUE(std::equal(p.begin(), p.end(), ref.begin(), ref.end()));
}

}  // namespace
