// Exact minimum feedback vertex set of one strongly connected graph by
// incremental SAT (CaDiCaL), with the cycle constraints added lazily, the
// approach of the exact solvers of the PACE 2022 challenge on directed
// feedback vertex set.
//
// One Boolean variable per vertex says "taken".  Every known cycle becomes
// the clause "one of its vertices is taken"; a totalizer (Bailleux and
// Boufkhad 2003) over the variables, cut at the size of the best solution
// known, gives output literals "at least j taken".  The search runs bottom
// up: with the bound k assumed (not "at least k+1"), an unsatisfiable call
// proves k+1 a lower bound; a satisfiable one gives a set that either leaves
// the graph acyclic, and is then optimal, or leaves cycles, whose shortest
// representatives join the clauses (and whose greedy completion may improve
// the best known solution).  Each call is NP-hard in the worst case; the
// totalizer takes O(n * UB) clauses.
#pragma once

#include <vector>

#include "graph/cycles.h"
#include "graph/deadline.h"

struct texact_fvs {
  std::vector<int> solution;  // the best feedback vertex set found, ascending
  int lower = 0;              // no feedback vertex set is smaller
  bool optimal() const { return lower >= static_cast<int>(solution.size()); }
};

// `start` is a feedback vertex set of the graph (vertices 0..n-1, no
// self-loops), `lower` a known lower bound.  Stops at `deadline` with the
// best solution and bound found.
texact_fvs sat_fvs(int n, const tedges& edges, std::vector<int> start, int lower, const tdeadline& deadline);
