// The register graph of a unit: one vertex per register, and an edge r -> s
// when data can pass from an output port of r through non-register elements
// (along wires of C and transfers of M) to a data input port of s.  Ports in
// CI (clocks and the like) carry no data; wires are followed both ways, since
// C records each wire from one side or both.  A register that feeds itself
// has an edge to itself.
//
//   tregister_graph g = register_graph(uua);
//   // g.registers[i] is the register of vertex i; g.edges are (from, to)
#pragma once

#include <cstddef>
#include <vector>

#include "graph/cycles.h"
#include "model/uua.h"

struct tregister_graph {
  std::vector<tid> registers;  // vertex i is register registers[i], ascending
  tedges edges;                // (from, to) vertex pairs, ascending, each once

  std::size_t self_loops() const;
};

// Builds the graph with one search from the outputs of each register:
// O(R * (P + |C| + |M|)) in the worst case.
tregister_graph register_graph(const tuua& u);
