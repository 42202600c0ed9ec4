// Reduction rules for the minimum feedback vertex set of a directed graph.
// Each rule either removes a vertex or an edge that no minimum solution
// needs, or puts a vertex into every minimum solution it keeps, so that an
// optimal solution of the reduced graph (the kernel) together with the forced
// vertices is an optimal solution of the input.
//
//   Levy and Low (1988): a vertex with a self-loop is forced; a vertex with
//   in-degree or out-degree 0 lies on no cycle and goes; a vertex with one
//   predecessor u (one successor w) is merged into u (into w), since every
//   cycle through it passes u (w) as well.
//   Lin and Jou (2000): with the two-way edge pairs called pi-edges,
//   PIE  removes the one-way edges between strong components of the graph
//        without its pi-edges (every cycle through one also uses a pi-edge,
//        which any solution hits);
//   CORE takes the neighbours of a vertex whose edges are all pi-edges to a
//        clique of pi-edges (one of clique+vertex must stay, so the best
//        choice keeps the vertex);
//   DOME removes a one-way edge (u, v) when every one-way predecessor of u
//        is a predecessor of v, or every one-way successor of v is a
//        successor of u (a shorter cycle avoids the edge).
// The local rules cost O(degree) each; one PIE pass O(n + m); one DOME pass
// O(m * degree).  The rules run until none applies.
#pragma once

#include <vector>

#include "graph/digraph.h"

struct treduction_counts {
  int self_loops = 0, dropped = 0, merged = 0, pie = 0, core = 0, dome = 0;
};

// Reduces `g` in place; appends the forced vertices to `forced`.
treduction_counts reduce_graph(tdigraph& g, std::vector<int>& forced);
