// The minimum feedback vertex set: small graphs with known answers, the
// reductions, and random graphs against exhaustive search.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "graph/dfvs.h"
#include "graph/digraph.h"
#include "graph/reductions.h"
#include "graph/sat_fvs.h"

namespace {

// The size of a smallest feedback vertex set, by trying every subset.
int brute_force(int n, const tedges& edges, bool keep_self_loops) {
  int best = n;
  for (unsigned mask = 0; mask < (1u << n); ++mask) {
    int size = __builtin_popcount(mask);
    if (size >= best) continue;
    std::vector<bool> removed(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) removed[static_cast<std::size_t>(v)] = (mask >> v) & 1u;
    if (acyclic_without(n, edges, removed, keep_self_loops)) best = size;
  }
  return best;
}

tedges random_graph(std::mt19937& rng, int n, double p) {
  std::bernoulli_distribution edge(p);
  tedges e;
  for (int u = 0; u < n; ++u) {
    for (int v = 0; v < n; ++v) {
      if (edge(rng)) e.emplace_back(u, v);
    }
  }
  return e;
}

TEST(MinimumFvs, KnownGraphs) {
  struct tcase {
    const char* what;
    int n;
    tedges edges;
    bool keep;
    int size;
  };
  const tcase cases[] = {
      {"no edges", 3, {}, false, 0},
      {"a chain", 4, {{0, 1}, {1, 2}, {2, 3}}, false, 0},
      {"a self-loop broken", 2, {{0, 0}, {0, 1}}, false, 1},
      {"a self-loop kept", 2, {{0, 0}, {0, 1}}, true, 0},
      {"a 2-cycle", 2, {{0, 1}, {1, 0}}, false, 1},
      {"a ring of 5", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}, false, 1},
      {"two rings sharing 0", 5, {{0, 1}, {1, 0}, {0, 2}, {2, 3}, {3, 0}}, false, 1},
      {"two disjoint 2-cycles", 4, {{0, 1}, {1, 0}, {2, 3}, {3, 2}}, false, 2},
      {"a complete graph of 4",
       4,
       {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {0, 3}, {3, 0}, {1, 2}, {2, 1}, {1, 3}, {3, 1}, {2, 3}, {3, 2}},
       false,
       3},
  };
  for (const tcase& c : cases) {
    tfvs_options opt;
    opt.keep_self_loops = c.keep;
    tfvs_result r = minimum_fvs(c.n, c.edges, opt);
    EXPECT_EQ(static_cast<int>(r.solution.size()), c.size) << c.what;
    EXPECT_TRUE(r.optimal()) << c.what;
  }
}

TEST(MinimumFvs, RandomGraphsMatchExhaustiveSearch) {
  std::mt19937 rng(12);
  for (int round = 0; round < 300; ++round) {
    int n = 2 + round % 11;
    double p = 0.1 + 0.05 * (round % 7);
    tedges e = random_graph(rng, n, p);
    for (bool keep : {false, true}) {
      tfvs_options opt;
      opt.keep_self_loops = keep;
      tfvs_result r = minimum_fvs(n, e, opt);
      ASSERT_TRUE(r.optimal()) << "round " << round;
      ASSERT_EQ(static_cast<int>(r.solution.size()), brute_force(n, e, keep)) << "round " << round << " keep " << keep;
      std::vector<bool> removed(static_cast<std::size_t>(n));
      for (int v : r.solution) removed[static_cast<std::size_t>(v)] = true;
      ASSERT_TRUE(acyclic_without(n, e, removed, keep));
    }
  }
}

// The exact search alone, without the reductions, on graphs that they would
// have shrunk: it must prove the same optimum from a poor start.
TEST(SatFvs, ProvesTheOptimumFromAnyStart) {
  std::mt19937 rng(7);
  for (int round = 0; round < 100; ++round) {
    int n = 3 + round % 9;
    tedges e = random_graph(rng, n, 0.3);
    std::erase_if(e, [](auto x) { return x.first == x.second; });
    std::vector<int> all(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) all[static_cast<std::size_t>(v)] = v;
    texact_fvs r = sat_fvs(n, e, all, 0, tdeadline{});
    ASSERT_TRUE(r.optimal());
    ASSERT_EQ(static_cast<int>(r.solution.size()), brute_force(n, e, false)) << "round " << round;
  }
}

TEST(Reductions, KeepTheOptimum) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    int n = 4 + round % 8;
    tedges e = random_graph(rng, n, 0.25);
    tdigraph g(n);
    for (auto [u, v] : e) g.add_edge(u, v);
    std::vector<int> forced;
    reduce_graph(g, forced);
    tedges left;
    for (int u : g.vertices()) {
      for (int v : g.out(u)) left.emplace_back(u, v);
    }
    ASSERT_EQ(static_cast<int>(forced.size()) + brute_force(n, left, false), brute_force(n, e, false))
        << "round " << round;
  }
}

TEST(Reductions, SolveARingAndACore) {
  // A ring merges away to one self-loop: one vertex forced, nothing left.
  tdigraph ring(4);
  for (int v = 0; v < 4; ++v) ring.add_edge(v, (v + 1) % 4);
  std::vector<int> forced;
  treduction_counts c = reduce_graph(ring, forced);
  EXPECT_EQ(forced.size(), 1u);
  EXPECT_EQ(ring.live(), 0);
  EXPECT_EQ(c.self_loops, 1);
  // A triangle of two-way edges: CORE or the merges leave two forced.
  tdigraph tri(3);
  for (int u = 0; u < 3; ++u) {
    for (int v = 0; v < 3; ++v) {
      if (u != v) tri.add_edge(u, v);
    }
  }
  forced.clear();
  reduce_graph(tri, forced);
  EXPECT_EQ(forced.size(), 2u);
  EXPECT_EQ(tri.live(), 0);
}

TEST(MinimumFvs, StopsAtTheDeadlineWithBounds) {
  std::mt19937 rng(3);
  tedges e = random_graph(rng, 60, 0.15);
  tfvs_options opt;
  opt.time_limit = 1e-9;
  tfvs_result r = minimum_fvs(60, e, opt);
  EXPECT_LE(r.lower, static_cast<int>(r.solution.size()));
  std::vector<bool> removed(60);
  for (int v : r.solution) removed[static_cast<std::size_t>(v)] = true;
  EXPECT_TRUE(acyclic_without(60, e, removed));
}

TEST(StrongComponents, SplitsCycles) {
  tdigraph g(5);
  g.add_edge(0, 1);
  g.add_edge(1, 0);
  g.add_edge(1, 2);
  g.add_edge(2, 3);
  g.add_edge(3, 2);
  auto comps = strong_components(g);
  std::sort(comps.begin(), comps.end());
  ASSERT_EQ(comps.size(), 3u);
  EXPECT_EQ(comps[0], (std::vector<int>{0, 1}));
  EXPECT_EQ(comps[1], (std::vector<int>{2, 3}));
  EXPECT_EQ(comps[2], (std::vector<int>{4}));
}

}  // namespace
