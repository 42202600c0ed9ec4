// Exact minimum feedback vertex set of one strongly connected graph by an
// integer program over its cycles, the cycles added lazily (CBC and CLP of
// COIN-OR).
//
// One 0/1 variable per vertex says "taken"; the program minimises the
// number taken subject to "at least one taken" for every known cycle.  It
// starts with the shortest cycle through every vertex.  Each round solves
// the program (branch and cut; its linear relaxation and its open nodes give
// the lower bound) and looks at the graph without the chosen vertices: no
// cycle left makes the choice optimal, since it is optimal for a relaxation
// of the whole problem; otherwise the shortest cycle through every vertex
// that still lies on one joins the program, and the choice completed
// greedily may improve the best set known.  The program only asks for sets
// smaller than the best known, so a round without one proves it optimal.
//
// The rounds are deterministic: what they do depends on the graph alone,
// never on the clock, which only decides whether the search stops.  The
// best set only improves and the bound only rises along the rounds, so a
// longer time gives no worse an answer, and a budget of rounds (for tests)
// gives a prefix of the same search.
#pragma once

#include <vector>

#include "graph/cycles.h"
#include "graph/deadline.h"
#include "graph/sat_fvs.h"

struct tilp_limits {
  // Rounds of the program to solve before stopping, below 0 for no limit.
  long rounds = -1;
};

// The lower bound of the first round's linear relaxation, rounded up: what a
// search that stops before its first round can still say.
int relaxation_bound(int n, const tedges& edges);

// `start` is a feedback vertex set of the graph (vertices 0..n-1, no
// self-loops), `lower` a known lower bound.  Stops at `deadline` (or after
// the rounds allowed) with the best solution and bound found.
texact_fvs ilp_fvs(int n, const tedges& edges, std::vector<int> start, int lower, const tdeadline& deadline,
                   const tilp_limits& limits = {});
