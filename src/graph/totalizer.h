// A cardinality constraint for the SAT solver: the totalizer of Bailleux and
// Boufkhad (2003), one direction only ("at least j inputs true" implies its
// output literal), with the outputs cut at a cap.  O(n log n) variables and
// O(n * cap) clauses.
#pragma once

#include <vector>

namespace CaDiCaL {
class Solver;
}

// Adds the totalizer of `lits` to `s`, numbering new variables from
// `next_var` on, and returns the literals "at least j+1 of `lits` true" for j
// below min(lits.size(), cap).  `lits` must not be empty.
std::vector<int> add_totalizer(CaDiCaL::Solver& s, const std::vector<int>& lits, std::size_t cap, int& next_var);
