// The minimum feedback vertex set: small graphs with known answers, the
// reductions, and random graphs against exhaustive search.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common/thread_budget.h"
#include "graph/dfvs.h"
#include "graph/digraph.h"
#include "graph/ilp_fvs.h"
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

constexpr tfvs_options::tsearch kSearches[] = {tfvs_options::tsearch::ilp, tfvs_options::tsearch::sat};

std::vector<bool> marked(int n, const std::vector<int>& vertices) {
  std::vector<bool> m(static_cast<std::size_t>(n), false);
  for (int v : vertices) m[static_cast<std::size_t>(v)] = true;
  return m;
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
  for (auto search : kSearches) {
    for (const tcase& c : cases) {
      tfvs_options opt;
      opt.keep_self_loops = c.keep;
      opt.search = search;
      tfvs_result r = minimum_fvs(c.n, c.edges, opt);
      EXPECT_EQ(static_cast<int>(r.solution.size()), c.size) << c.what;
      EXPECT_TRUE(r.optimal()) << c.what;
    }
  }
}

TEST(MinimumFvs, RandomGraphsMatchExhaustiveSearch) {
  std::mt19937 rng(12);
  for (int round = 0; round < 300; ++round) {
    int n = 2 + round % 11;
    double p = 0.1 + 0.05 * (round % 7);
    tedges e = random_graph(rng, n, p);
    for (bool keep : {false, true}) {
      const int fewest = brute_force(n, e, keep);
      for (auto search : kSearches) {
        tfvs_options opt;
        opt.keep_self_loops = keep;
        opt.search = search;
        tfvs_result r = minimum_fvs(n, e, opt);
        ASSERT_TRUE(r.optimal()) << "round " << round;
        ASSERT_EQ(static_cast<int>(r.solution.size()), fewest) << "round " << round << " keep " << keep;
        ASSERT_TRUE(acyclic_without(n, e, marked(n, r.solution), keep));
      }
    }
  }
}

// The exact searches alone, without the reductions, on graphs that they
// would have shrunk: each must prove the same optimum from a poor start.
TEST(ExactFvs, ProvesTheOptimumFromAnyStart) {
  using tsearch_fn = texact_fvs (*)(int, const tedges&, std::vector<int>, int, const tdeadline&);
  const std::pair<const char*, tsearch_fn> searches[] = {
      {"sat", sat_fvs}, {"ilp", [](int n, const tedges& e, std::vector<int> start, int lower, const tdeadline& d) {
                           return ilp_fvs(n, e, std::move(start), lower, d);
                         }}};
  std::mt19937 rng(7);
  for (int round = 0; round < 100; ++round) {
    int n = 3 + round % 10;
    // Dense graphs as well: cliques of two-way edges make their own rows.
    tedges e = random_graph(rng, n, 0.3 + 0.1 * (round % 5));
    std::erase_if(e, [](auto x) { return x.first == x.second; });
    std::vector<int> all(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) all[static_cast<std::size_t>(v)] = v;
    const int fewest = brute_force(n, e, false);
    for (auto [what, search] : searches) {
      texact_fvs r = search(n, e, all, 0, tdeadline{});
      ASSERT_TRUE(r.optimal()) << what << " round " << round;
      ASSERT_EQ(static_cast<int>(r.solution.size()), fewest) << what << " round " << round;
      ASSERT_TRUE(acyclic_without(n, e, marked(n, r.solution))) << what << " round " << round;
    }
  }
}

// A sparse random graph whose kernel takes the integer program several
// rounds.  Stopped after k rounds, the search gives a prefix of the same
// search: run twice the same, never a larger set nor a smaller bound for a
// larger k, always a valid set, and in the end the optimum of the search
// without a limit.
TEST(IlpFvs, MoreRoundsNeverGiveAWorseAnswer) {
  std::mt19937 rng(21);
  const int n = 70;
  tedges e = random_graph(rng, n, 0.045);
  tfvs_options opt;
  const tfvs_result full = minimum_fvs(n, e, opt);
  ASSERT_TRUE(full.optimal());
  std::size_t size = static_cast<std::size_t>(n) + 1;
  int lower = 0;
  long rounds = 0;
  for (;; ++rounds) {
    ASSERT_LT(rounds, 200) << "the search does not end";
    opt.ilp_rounds = rounds;
    const tfvs_result r = minimum_fvs(n, e, opt);
    EXPECT_EQ(minimum_fvs(n, e, opt).solution, r.solution) << rounds << " rounds";
    EXPECT_LE(r.solution.size(), size) << rounds << " rounds";
    EXPECT_GE(r.lower, lower) << rounds << " rounds";
    EXPECT_TRUE(acyclic_without(n, e, marked(n, r.solution)));
    size = r.solution.size();
    lower = r.lower;
    if (r.optimal()) {
      EXPECT_EQ(r.solution, full.solution);
      break;
    }
  }
  EXPECT_GE(rounds, 2) << "the instance no longer shows the rounds";
}

// Components searched side by side: the same answer and bound whatever the
// number of threads, with and without a budget of rounds.
TEST(MinimumFvs, SameAnswerWhateverTheThreads) {
  std::mt19937 rng(33);
  const int parts = 8, size = 30;
  tedges e;
  for (int p = 0; p < parts; ++p) {
    for (auto [u, v] : random_graph(rng, size, 0.08 + 0.01 * p)) e.emplace_back(p * size + u, p * size + v);
  }
  for (long rounds : {-1L, 1L}) {
    std::vector<tfvs_result> runs;
    for (unsigned threads : {1u, 2u, 4u}) {
      set_thread_budget(threads);
      tfvs_options opt;
      opt.ilp_rounds = rounds;
      runs.push_back(minimum_fvs(parts * size, e, opt));
    }
    set_thread_budget(0);
    ASSERT_GT(runs[0].components, 4u);
    for (const tfvs_result& r : runs) {
      EXPECT_EQ(r.solution, runs[0].solution) << rounds << " rounds";
      EXPECT_EQ(r.lower, runs[0].lower) << rounds << " rounds";
    }
  }
}

// An interruption (what SIGINT and SIGTERM set) ends every search at once,
// with a valid set and a true bound.
TEST(MinimumFvs, InterruptedGivesWhatItHas) {
  std::mt19937 rng(3);
  tedges e = random_graph(rng, 40, 0.15);
  const tfvs_result full = minimum_fvs(40, e, {});
  for (auto search : kSearches) {
    search_interrupted().store(true);
    tfvs_options opt;
    opt.search = search;
    tfvs_result r = minimum_fvs(40, e, opt);
    search_interrupted().store(false);
    EXPECT_LE(r.lower, static_cast<int>(full.solution.size()));
    EXPECT_GE(r.solution.size(), full.solution.size());
    EXPECT_TRUE(acyclic_without(40, e, marked(40, r.solution)));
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
  for (auto search : kSearches) {
    opt.search = search;
    tfvs_result r = minimum_fvs(60, e, opt);
    EXPECT_LE(r.lower, static_cast<int>(r.solution.size()));
    EXPECT_TRUE(acyclic_without(60, e, marked(60, r.solution)));
  }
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
