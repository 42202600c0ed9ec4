// Transparency paths on a chosen number of threads: what truua::findI does
// within the thread budget.  Fills I, II, DELTA and RO of `u` from its PI,
// PO, P, C, M, IPSI and INV, writes the progress display to `progress`, and
// leaves in `penalty` the path counts of the last source port.  `threads` 0
// means the thread budget (common/thread_budget.h), the helpers joining once
// the search has run for a few milliseconds; more than the budget are never
// busy at once.  The result does not depend on the number.  Throws
// tlimit_error when the result would not fit in the memory limit
// (common/memory_limit.h), and std::bad_alloc when memory runs out; the
// model then holds part of the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "analysis/ruua.h"

class tport_graph;
struct tsource_row;

void find_paths(truua& u, std::ostream& progress, tpenalty& penalty, unsigned threads);

// Appends the row of the source port numbered `s` in `g` to the I, II,
// DELTA and RO of `u`, its paths taken from `row`; the rows go in source
// order, each after those of every source before it.  Answers the paths
// appended.
std::size_t append_source_row(truua& u, const tport_graph& g, std::int32_t s, tsource_row& row);
// The same for the row's DELTA, I and II alone, given by its cells.
void append_source_pairs(truua& u, const tport_graph& g, std::int32_t s, const std::vector<std::uint32_t>& cells);

// Bytes the model takes per pair of ports, as measured on large units: a
// DELTA entry with its share of I and II.
inline constexpr std::uint64_t kPairBytes = 16;
// Throws the tlimit_error of a search whose `ports` ports need `bytes` for
// their distances (and what goes with them) where that is more than the
// `budget` free of the memory limit.
void check_distances_fit(std::uint64_t ports, std::uint64_t bytes, std::uint64_t budget);
