// The structural register graph of a unit: one vertex per register, and an
// edge r -> s when a value at an output port of r can influence an input of
// s through non-register elements.  The inputs of a register are its input
// ports outside CI (D, enables and the like) and its ports in CI that
// condition one of its transfers (MI) at a level rather than an edge
// (synchronous and asynchronous resets, set, clear); its clocks take
// nothing.  A non-register element's outputs depend on every one of its
// inputs outside CI, unless the caller states finer dependencies for its
// cell; so the graph follows comparisons, reductions, multiplexer selects
// and shift amounts as much as data, and needs nothing but the model.  Other
// ports in CI take part in nothing.  A wire carries a
// value from its output end to its input end, whichever side C records it
// from (one or both); ports that are only joined to other inputs of their net
// get nothing.  A register that feeds itself has an edge to itself.
//
//   tregister_graph g = register_graph(uua);
//   // g.registers[i] is the register of vertex i; g.edges are (from, to)
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "graph/cycles.h"
#include "model/uua.h"

struct tregister_graph {
  std::vector<tid> registers;  // vertex i is register registers[i], ascending
  tedges edges;                // (from, to) vertex pairs, ascending, each once

  std::size_t self_loops() const;
};

// Finer dependencies of a non-register element whose cell states them: fills
// `pairs` with (input port, output port), each output depending on exactly
// the inputs paired with it, and returns true; false leaves the element
// all to all.
using tcell_dependencies = std::function<bool(const tuua& u, tid element, std::vector<tpair>& pairs)>;

// Builds the graph in O((P + |C|) * R / 64) word operations: the ports and
// non-register elements form one dependency graph, its strongly connected
// components (Tarjan 1972) are visited in topological order, and each carries
// the set of registers that reach it as a bitset (in slices of registers
// when the bitsets of all components would take too much memory).
tregister_graph register_graph(const tuua& u, const tcell_dependencies& finer = {});
