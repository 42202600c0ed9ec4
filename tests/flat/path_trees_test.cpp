// The prefix trees of the paths against a multimap of sequences: the same
// entries, order and lookups after every step of random operations.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "model/types.h"

namespace {

using tref = std::multimap<tpair, tsequence>;

void expect_same(const tro& t, const tref& r, int step) {
  ASSERT_EQ(t.size(), r.size()) << "step " << step;
  auto j = r.begin();
  for (auto i = t.begin(); i != t.end(); ++i, ++j) {
    ASSERT_EQ(i.key(), j->first) << "step " << step;
    ASSERT_EQ(i->second, j->second) << "step " << step;
    ASSERT_EQ(i.length(), j->second.size()) << "step " << step;
  }
  // Backwards too, from the end.
  auto b = t.end();
  for (auto k = r.rbegin(); k != r.rend(); ++k) {
    --b;
    ASSERT_EQ(b->first, k->first) << "step " << step;
  }
}

// Sequences drawn from few ports, so that they share prefixes, start at
// their key's first port mostly and end at its second mostly: the odd ones
// (another first port, another last port, no port at all) are what a file
// may hold.
struct tdraw {
  std::mt19937 rng;
  explicit tdraw(unsigned seed) : rng(seed) {}
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  std::pair<tpair, tsequence> entry() {
    const tid f = 1 + pick(6), s = 1 + pick(6);
    tsequence seq;
    const int kind = pick(20);
    if (kind == 0) return {{f, s}, seq};
    seq.push_back(kind == 1 ? 1 + pick(6) : f);
    for (int n = pick(4); n > 0; --n) seq.push_back(1 + pick(4));
    if (kind != 2) seq.push_back(s);
    return {{f, s}, seq};
  }
};

TEST(PathTrees, AgreeWithAMultimapOfSequences) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    tdraw d(seed);
    tro t;
    tref r;
    for (int step = 0; step < 400; ++step) {
      const int op = d.pick(12);
      if (op < 7) {
        auto [k, s] = d.entry();
        auto it = t.insert(k, s);
        r.insert({k, s});
        ASSERT_EQ(it.key(), k);
        ASSERT_EQ(it->second, s);
      } else if (op == 7 && !r.empty()) {
        const tpair k = d.entry().first;
        ASSERT_EQ(t.erase(k), r.erase(k)) << "seed " << seed;
      } else if (op == 8 && !r.empty()) {
        auto it = t.begin();
        auto jt = r.begin();
        for (int n = d.pick(static_cast<int>(r.size())); n > 0; --n, ++it, ++jt) {
        }
        auto next = t.erase(it);
        auto rnext = r.erase(jt);
        ASSERT_EQ(next == t.end(), rnext == r.end());
        if (rnext != r.end()) ASSERT_EQ(next.key(), rnext->first);
      } else if (op == 9) {
        t.seal();
      } else {
        const tpair k = d.entry().first;
        ASSERT_EQ(t.count(k), r.count(k));
        ASSERT_EQ(t.contains(k), r.contains(k));
        auto lo = t.lower_bound(k);
        auto rlo = r.lower_bound(k);
        ASSERT_EQ(lo == t.end(), rlo == r.end());
        if (rlo != r.end()) ASSERT_EQ(lo.key(), rlo->first);
        auto up = t.upper_bound(k);
        auto rup = r.upper_bound(k);
        ASSERT_EQ(up == t.end(), rup == r.end());
        if (rup != r.end()) ASSERT_EQ(up.key(), rup->first);
      }
      expect_same(t, r, step);
    }
    // A copy, an append of another set (sharing first ports and beyond
    // them) and equality.
    tro copy = t;
    EXPECT_TRUE(copy == t);
    tro more;
    tref rmore;
    for (int n = 0; n < 50; ++n) {
      auto [k, s] = d.entry();
      k.f += 3;
      more.insert(k, s);
      rmore.insert({k, s});
    }
    copy.append(std::move(more));
    for (const auto& e : rmore) r.insert(e);
    expect_same(copy, r, -1);
    EXPECT_TRUE(more.empty());  // NOLINT(bugprone-use-after-move): append leaves it empty
  }
}

// A whole tree handed over as the path search makes it: node 0 the empty
// path, node 1 the source; appended beyond the last first port, or merged
// entry by entry into one already held.
TEST(PathTrees, WholeTreesAppendOrMerge) {
  using tnode = tro::tnode;
  const std::vector<tnode> nodes{{tro::kNone, 0}, {0, 5}, {1, 7}, {2, 9}, {1, 9}};
  tro t;
  t.append_tree(5, nodes, {2, 3, 4});
  t.append_tree(3, nodes, {2, 4});  // before 5: merged
  t.append_tree(5, nodes, {3});     // into 5, after its own (5,9)
  const tref want{{{3, 7}, {5, 7}},    {{3, 9}, {5, 9}}, {{5, 7}, {5, 7}},
                  {{5, 9}, {5, 7, 9}}, {{5, 9}, {5, 9}}, {{5, 9}, {5, 7, 9}}};
  expect_same(t, want, 0);
  EXPECT_EQ(t.ports(), 2u + 2 + 2 + 3 + 2 + 3);
}

}  // namespace
