// Minimum feedback vertex set of a directed graph: the fewest vertices whose
// removal leaves no cycle.
//
// The reductions (graph/reductions.h) shrink the graph to its kernel and
// force some vertices; the kernel splits into strong components, each
// solved on its own: a greedy solution and a cycle packing first, then the
// exact search (graph/ilp_fvs.h, or graph/sat_fvs.h) until the deadline.  The answer is
// checked: the graph without it has no cycle.
//
//   tfvs_options opt;
//   opt.keep_self_loops = true;
//   tfvs_result r = minimum_fvs(4, {{0, 1}, {1, 0}, {2, 2}}, opt);
//   // r.solution == {0}, r.optimal()
#pragma once

#include <cstddef>
#include <vector>

#include "graph/cycles.h"
#include "graph/reductions.h"

struct tfvs_options {
  // A vertex's edge to itself is no cycle to break.
  bool keep_self_loops = false;
  // Seconds for the whole search, 0 for no limit.
  double time_limit = 0;
  // The exact search per component: the integer program (graph/ilp_fvs.h)
  // or incremental SAT (graph/sat_fvs.h).
  enum class tsearch { ilp, sat } search = tsearch::ilp;
  // Rounds of the integer program per component, below 0 for no limit: a
  // limit that, unlike the time, makes a stopped search reproducible.
  long ilp_rounds = -1;
};

struct tfvs_result {
  std::vector<int> solution;  // ascending
  int lower = 0;              // no feedback vertex set is smaller
  bool optimal() const { return lower >= static_cast<int>(solution.size()); }

  // What the reductions left, and how.
  std::size_t kernel_vertices = 0, kernel_edges = 0, components = 0, largest_component = 0;
  std::size_t forced = 0;  // vertices the reductions put into the solution
  treduction_counts reductions;
};

tfvs_result minimum_fvs(int n, const tedges& edges, const tfvs_options& opt);
