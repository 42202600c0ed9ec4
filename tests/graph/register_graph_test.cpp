// The register graph of hand-built models.
#include <gtest/gtest.h>

#include "graph/register_graph.h"
#include "graph/register_units.h"

namespace {

using namespace register_units;

TEST(RegisterGraph, FollowsWiresAndTransfersButNotClocks) {
  tregister_graph g = register_graph(unit());
  EXPECT_EQ(g.registers, (std::vector<tid>{1, 2, 4, 5}));
  EXPECT_EQ(g.edges, (tedges{{0, 1}, {1, 0}, {2, 2}}));
  EXPECT_EQ(g.self_loops(), 1u);
}

TEST(RegisterGraph, DataDoesNotPassThroughARegister) {
  tuua u = unit();
  wire(u, 22, 51);  // 2 -> 5, and 5's transfer must not lead on
  wire(u, 52, 31);  // 5 -> gate -> 2
  tregister_graph g = register_graph(u);
  EXPECT_EQ(g.edges, (tedges{{0, 1}, {1, 0}, {1, 3}, {2, 2}, {3, 1}}));
}

}  // namespace
