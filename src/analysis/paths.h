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

#include <ostream>

#include "analysis/ruua.h"

void find_paths(truua& u, std::ostream& progress, tpenalty& penalty, unsigned threads);
