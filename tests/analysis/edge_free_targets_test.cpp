// The edge-free targets of a source found on its tree in one pass, against
// the test of every pair's paths one by one in the model (edge_free_pair),
// on random units with random edge-triggered transfers.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "analysis/edge_free.h"
#include "analysis/paths.h"
#include "analysis/port_graph.h"
#include "analysis/source_search.h"
#include "paths_circuits.h"

namespace {

using paths_testing::tshape;
using paths_testing::twiring;

TEST(EdgeFreeTargets, SameAsEachPairsPathsTestedInTheModel) {
  paths_testing::tcircuits gen(20261218u);
  std::mt19937 rng(7);
  std::size_t free_pairs = 0, pairs = 0;
  for (int k = 0; k < 40; ++k) {
    tshape shape;
    shape.wiring = k % 3 == 0 ? twiring::pairs : k % 3 == 1 ? twiring::nets : twiring::partial_nets;
    shape.elements = 4 + k % 7;
    truua u = gen.random(shape);
    // Some of the transfers are edge steps: none, some or all of them.
    tpairset edges;
    const int share = k % 4 == 0 ? 0 : k % 4 == 3 ? 100 : 40;
    for (const tpair& m : u.M) {
      if (static_cast<int>(rng() % 100) < share) edges.insert(m);
    }
    const auto is_edge_step = [&](tid a, tid b) { return edges.contains(tpair{a, b}); };
    std::ostringstream progress;
    tpenalty penalty;
    find_paths(u, progress, penalty, 1);
    const tport_graph g(u);
    tsource_search search(g);
    std::vector<std::uint8_t> room;
    for (std::int32_t s = 0; s < g.size(); ++s) {
      search.run(s, [&](std::int32_t, std::size_t) { return 1; });
      const tsource_row row = search.materialise();
      std::vector<tid> expected;
      for (std::int32_t x = 0; x < g.size(); ++x) {
        if (edge_free_pair(u, tpair{g.id(s), g.id(x)}, is_edge_step)) expected.push_back(g.id(x));
      }
      pairs += static_cast<std::size_t>(g.size());
      free_pairs += expected.size();
      if (g.any_may_drop_to_zero()) continue;  // a row of its own may differ from the model's
      ASSERT_EQ(edge_free_targets(g, row, is_edge_step, room), expected) << "unit " << k << ", source " << g.id(s);
    }
  }
  EXPECT_GT(free_pairs, 0u);
  EXPECT_LT(free_pairs, pairs);
}

}  // namespace
