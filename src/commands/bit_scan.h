// The fewest flip-flops to scan: `ufm scan --bits PREFIX`, the answer of
// commands/fewest_scan.h at bit level.  The graph is the one the import
// wrote beside the database (PREFIX.bits, frontend/flip_flop_bits.h), one
// vertex per flip-flop; the search is the same (graph/dfvs.h).
//
//   scan registers: 2 of 12 (optimal)      counted in flip-flops
//     state[2]
//     go
#pragma once

#include <ostream>
#include <string>

#include "frontend/flip_flop_bits.h"
#include "graph/dfvs.h"

// The flip-flops to scan; with `keep_self_loops` a flip-flop that feeds
// only itself may stay unscanned.  `time_limit` in seconds, 0 for none.
tfvs_result fewest_bit_scan(const tflip_flop_bits& bits, bool keep_self_loops, double time_limit);

// `ufm scan --bits`: the headline counted in flip-flops, one line per
// chosen flip-flop (its name), the sizes of the bit graph and of its kernel,
// and the times; `quiet`, the headline and the flip-flops only.  Returns 0,
// 1 when `input` has no bits file (a model, a .bench import) or for a wrong
// option, 2 when the bits file cannot be read, 130 or 143 when SIGINT or
// SIGTERM stopped the search (the best set and bound are printed).
int run_bit_scan(const std::string& input, const std::string& self_loops, double time_limit, bool quiet,
                 std::ostream& out, std::ostream& err);
