// The structural register graph of hand-built models: what it follows (wires,
// every input of a non-register element, loops of gates, a register's
// resets) and what it does not (clocks, the inside of a register); finer dependencies stated for a
// cell; agreement with the graph along transfers where every transfer of an
// element runs from each input to each output, on random gate-level units.
#include <gtest/gtest.h>

#include <random>

#include "graph/register_graph.h"
#include "graph/register_units.h"
#include "graph/transfer_graph_oracle.h"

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

// Registers 1 (D 11, Q 12, CLK 13) and 2 (21, 22, 23) and an element 3 with
// inputs 31, 32, output 33 and a port 34 in CI; Q1 -> 32, 33 -> D2.  The
// element's transfers vary: none (a comparison), only from the other input
// (a multiplexer's data, the select left out), or only from the CI port.
tuua control_unit(std::initializer_list<tpair> transfers) {
  tuua u;
  for (tid r : {1, 2}) element(u, r, {r * 10 + 1}, {r * 10 + 2}, {r * 10 + 3}, true);
  element(u, 3, {31, 32}, {33}, {34});
  u.M = {{11, 12}, {21, 22}};
  for (const tpair& t : transfers) u.M.insert(t);
  wire(u, 12, 32);
  wire(u, 33, 21);
  return u;
}

TEST(RegisterGraph, EveryInputOutsideCiOfAnElementCounts) {
  struct tcase {
    const char* what;
    tuua unit;
    tedges structural, along_transfers;
  };
  tuua into_ci = control_unit({{32, 33}});
  into_ci.C.clear();
  wire(into_ci, 12, 34);  // Q1 drives the CI port: nothing passes
  wire(into_ci, 33, 21);
  tuua enable = control_unit({});
  enable.C.clear();
  wire(enable, 12, 31);
  wire(enable, 33, 23);  // the element drives the CI port 23 of 2
  tuua reset = enable;   // 23 conditions the transfer of 2 at a level: a reset
  reset.MI.insert({tpair{21, 22}, tmiel{{23, "0"}}});
  tuua clock = enable;
  clock.MI.insert({tpair{21, 22}, tmiel{{23, "==^"}}});
  tuua foreign = enable;  // a condition of another register's transfer
  foreign.MI.insert({tpair{11, 12}, tmiel{{23, "0"}}});
  tuua bidirectional = control_unit({});
  bidirectional.INP.insert(33);  // 33 both ways, wired to a bidirectional D2
  bidirectional.OUTP.insert(21);
  const tcase cases[] = {
      {"no transfer at all", control_unit({}), {{0, 1}}, {}},
      {"transfers from the other input only", control_unit({{31, 33}}), {{0, 1}}, {}},
      {"a transfer from the input", control_unit({{32, 33}}), {{0, 1}}, {{0, 1}}},
      {"a transfer from the CI port only", control_unit({{34, 33}}), {{0, 1}}, {}},
      {"into a CI port", into_ci, {}, {}},
      {"into a CI port that conditions nothing", enable, {}, {}},
      {"into a reset", reset, {{0, 1}}, {}},
      {"into a clock", clock, {}, {}},
      {"into a port of 2 conditioning the transfer of 1", foreign, {}, {}},
      {"both ways, through the element only", bidirectional, {{0, 1}, {1, 1}}, {}},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(register_graph(c.unit).edges, c.structural);
    EXPECT_EQ(transfer_oracle::transfer_register_graph(c.unit).edges, c.along_transfers);
  }
}

TEST(RegisterGraph, ValuesGoRoundALoopOfGates) {
  // Q1 -> gate 3 (31 -> 33) <-> gate 4 (41 -> 42), and 42 -> D2: gate 4 is
  // reached only through the loop, and 2 reads it.
  tuua u = control_unit({});
  u.C.clear();
  element(u, 4, {41}, {42});
  wire(u, 12, 31);
  wire(u, 33, 41);
  wire(u, 42, 32);
  wire(u, 42, 21);
  wire(u, 22, 11);
  tregister_graph g = register_graph(u);
  EXPECT_EQ(g.edges, (tedges{{0, 1}, {1, 0}}));
}

TEST(RegisterGraph, FinerDependenciesOfACellAreFollowedInstead) {
  tuua u = control_unit({});
  wire(u, 22, 31);  // Q2 -> 31 as well: 2 -> 2 unless the cell says otherwise
  EXPECT_EQ(register_graph(u).edges, (tedges{{0, 1}, {1, 1}}));
  auto only_32 = [](const tuua&, tid e, std::vector<tpair>& pairs) {
    if (e != 3) return false;
    pairs = {{32, 33}, {34, 33}, {33, 32}};  // the CI port and a backward pair count for nothing
    return true;
  };
  EXPECT_EQ(register_graph(u, only_32).edges, (tedges{{0, 1}}));
  auto nothing = [](const tuua&, tid, std::vector<tpair>&) { return true; };
  EXPECT_TRUE(register_graph(u, nothing).edges.empty());
}

// Random gate-level units: registers (D, Q, CLK) and gates of one to four
// inputs, every input wired from a random output (loops of gates included)
// or from a clock; every gate's transfers from each input to its output, or
// (`partial`) from some of them.
tuua random_gates(std::mt19937& gen, int registers, int gates, bool partial) {
  tuua u;
  std::vector<tid> outputs, inputs;
  tid next = 1;
  for (int r = 0; r < registers; ++r) {
    const tid e = next++, d = next++, q = next++, clk = next++;
    element(u, e, {d}, {q}, {clk}, true);
    u.M.insert({d, q});
    outputs.push_back(q);
    inputs.push_back(d);
    inputs.push_back(clk);
  }
  std::uniform_int_distribution<int> arity(1, 4);
  std::bernoulli_distribution coin(0.5);
  for (int k = 0; k < gates; ++k) {
    const tid e = next++;
    std::vector<tid> in;
    for (int a = arity(gen); a > 0; --a) in.push_back(next++);
    const tid y = next++;
    u.E.insert(e);
    for (tid p : in) {
      u.PSI[e].insert(p);
      u.INP.insert(p);
      u.P.insert(p);
      if (!partial || coin(gen)) u.M.insert({p, y});
      inputs.push_back(p);
    }
    u.PSI[e].insert(y);
    u.OUTP.insert(y);
    u.P.insert(y);
    outputs.push_back(y);
  }
  for (tid p : inputs) {
    if (u.CI.contains(p)) continue;
    const tid from = outputs[std::uniform_int_distribution<std::size_t>(0, outputs.size() - 1)(gen)];
    if (coin(gen)) wire(u, from, p);
    if (coin(gen)) wire(u, p, from);  // recorded from the other end, or from both
  }
  return u;
}

TEST(RegisterGraph, AgreesWithTheTransfersWhereEveryInputTransfers) {
  std::mt19937 gen(7);
  for (int round = 0; round < 300; ++round) {
    const int registers = 1 + round % 9, gates = round % 23;
    SCOPED_TRACE(round);
    const tuua full = random_gates(gen, registers, gates, false);
    EXPECT_EQ(register_graph(full).edges, transfer_oracle::transfer_register_graph(full).edges);
    // With some transfers left out, the structural graph holds every edge
    // along the transfers, and more.
    const tuua partial = random_gates(gen, registers, gates, true);
    const tedges all = register_graph(partial).edges, along = transfer_oracle::transfer_register_graph(partial).edges;
    EXPECT_TRUE(std::includes(all.begin(), all.end(), along.begin(), along.end()));
  }
}

}  // namespace
