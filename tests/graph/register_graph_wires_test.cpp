// The register graph follows wires from their output end to their input
// end only: two inputs on one net pass nothing to each other.
#include <gtest/gtest.h>

#include "graph/register_graph.h"

namespace {

// Registers 1 and 2 (ports D1=11, Q1=12, D2=21, Q2=22) and an element 3
// (input 31, output 32): Q1 -> 31, 32 -> D2, and the input 31 shares its
// net with D1, as the loop cutting leaves it after rewiring.
tuua unit() {
  tuua u;
  u.E = {1, 2, 3};
  u.R = {1, 2};
  u.PSI[1] = {11, 12};
  u.PSI[2] = {21, 22};
  u.PSI[3] = {31, 32};
  u.INP = {11, 21, 31};
  u.OUTP = {12, 22, 32};
  u.P = {11, 12, 21, 22, 31, 32};
  u.M = {{11, 12}, {21, 22}, {31, 32}};
  u.C = {{12, 31}, {31, 12}, {32, 21}, {31, 11}, {11, 31}};
  return u;
}

TEST(RegisterGraphWires, InputsOnOneNetPassNothing) {
  const tregister_graph g = register_graph(unit());
  ASSERT_EQ(g.registers, (std::vector<tid>{1, 2}));
  EXPECT_EQ(g.edges, (tedges{{0, 1}}));
  EXPECT_EQ(g.self_loops(), 0u);
}

TEST(RegisterGraphWires, AWireRecordedFromItsInputEndCounts) {
  tuua u = unit();
  u.C = {{31, 12}, {21, 32}};  // each wire only from its input end
  EXPECT_EQ(register_graph(u).edges, (tedges{{0, 1}}));
}

}  // namespace
