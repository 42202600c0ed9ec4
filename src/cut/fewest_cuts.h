// The fewest connections that cut every loop of the cut list.  A loop can be
// cut at exactly the connections that the random choice of the loop cutting
// could pick for it: the pairs (seq[x], seq[x+1]) at the positions x of the
// cut rule (every even x for loops of up to 5 ports; for longer loops the
// even x from 2 on, without the last pair) that are wires of C.
//
// A cut takes every wire of its sink port (port2) away and puts the new
// register before each passage of the stored paths through it, so one cut
// breaks every loop that could be cut at a connection into the same sink
// (the random choice reports those later connections as errors).  The
// choice is therefore a minimum set of sink ports meeting every loop, a
// minimum hitting set (graph/hitting_set.h), with one connection into each.
#pragma once

#include <cstddef>
#include <vector>

#include "graph/deadline.h"
#include "model/uua.h"

struct tfewest_cuts {
  std::vector<tpair> chosen;   // the connections to cut, ascending
  int lower = 0;               // no smaller set meets every loop
  std::size_t loops = 0;       // entries of the cut list
  std::size_t uncuttable = 0;  // loops with no connection that can be cut
  std::size_t candidates = 0;  // sink ports of connections that cut some loop
  bool optimal() const { return lower >= static_cast<int>(chosen.size()); }
};

// The positions x of the cut rule for a loop of n ports.
std::vector<std::size_t> cut_positions(std::size_t n);

tfewest_cuts fewest_cuts(const tuua& u, const tro& loopscut, const tdeadline& deadline);
