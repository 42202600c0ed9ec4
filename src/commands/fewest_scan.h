// The fewest scan registers (the search itself: graph/scan_answers.h): a minimum set of registers whose scan leaves
// the register graph (graph/register_graph.h) without cycles, found by the
// exact feedback vertex set search (graph/dfvs.h).  This is the command
// `ufm scan`, and the choice of `ufm analyse --scan fewest`.
//
//   scan registers: 3 of 21 (optimal)
//   flip-flops: 12 of 80
//     5 G5
//     ...
#pragma once

#include <ostream>
#include <string>

#include "analysis/ruua.h"
#include "graph/scan_answers.h"

// Loads a unit for the scan choice: a model file (a name ending in .ufm or .ufm.zst, or a compressed file) or
// a circuit database PREFIX with its PREFIX.vhc and PREFIX.exc.  On failure
// the error text with what failed goes to `err`.
terr load_unit(const std::string& input, truua& u, std::ostream& err);

// `ufm scan`: the headline (scan_headline), the flip-flops they hold
// (flip_flops_line), one line per chosen register (number and name),
// the sizes of the graph and of its kernel, and the times; `quiet`, the
// headline and the registers only.  SIGINT or SIGTERM ends the search: the
// best set and bound found are printed as usual ("best found, at least L").
// Returns the exit status: 0, 1 for a wrong option, 2 when the input cannot
// be read, 128 + the signal's number (130, 143) when a signal stopped it.
int run_scan(const std::string& input, const std::string& self_loops, double time_limit, bool quiet, std::ostream& out,
             std::ostream& err);
