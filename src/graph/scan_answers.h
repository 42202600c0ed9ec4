// The two answers to "which registers to scan": the fewest registers that
// break every feedback cycle of the register graph (graph/register_graph.h,
// by the exact search of graph/dfvs.h; `ufm scan`, `ufm analyse --scan
// fewest`), and what a choice holds in flip-flops.  The analysis's own
// choice by scores (truua::makeSCAN) answers another question: which
// registers, scanned, let controllable test registers load and observable
// ones read the registers around the logic.  The summary of `ufm analyse`
// and the report show both side by side (fewest_beside).
//
//   tfewest_scan s = fewest_scan(u, true, 0);
//   scan_headline(s);         // "scan registers: 3 of 21 (optimal)"
//   flip_flops_line(u, s);    // "flip-flops: 12 of 80"
#pragma once

#include <cstddef>
#include <string>

#include "graph/dfvs.h"
#include "graph/register_graph.h"
#include "model/uua.h"

struct tfewest_scan {
  tregister_graph graph;
  tfvs_result fvs;
  telset chosen;  // the registers chosen
  double graph_seconds = 0, search_seconds = 0;
};

// The registers of `u` to scan; with `keep_self_loops` a register that
// feeds only itself may stay unscanned.  `time_limit` in seconds, 0 for none.
tfewest_scan fewest_scan(const tuua& u, bool keep_self_loops, double time_limit);

// "3 of 21 (optimal)", or "(best found, at least L)" when the time limit
// ended the search.
std::string scan_answer(const tfewest_scan& s);

// The first line of `ufm scan`: "scan registers: " and scan_answer.
std::string scan_headline(const tfewest_scan& s);

// The flip-flops of register `r`: its widest output port (as the report's
// register table counts it), 0 for a register without outputs.
int register_width(const tuua& u, tid r);

// The flip-flops the registers of `registers` hold together.
std::size_t flip_flops(const tuua& u, const telset& registers);

// "flip-flops: F of G": those of the chosen registers, of all registers.
std::string flip_flops_line(const tuua& u, const tfewest_scan& s);

// Whether scanning `chosen` leaves the register graph without a cycle
// between different registers (self-loops stay).
bool breaks_every_cycle(const tregister_graph& g, const telset& chosen);

// The fewest registers beside another choice, for a summary or a page that
// must not wait: searched for at most kBesideSeconds (the answer then may be
// "best found, at least L"), and not at all when the unit has more than
// kBesideRegisters registers or its graph more than kBesideEdges edges.
inline constexpr double kBesideSeconds = 2;
inline constexpr std::size_t kBesideRegisters = 2000;
inline constexpr std::size_t kBesideEdges = 200000;

struct tfewest_beside {
  bool searched = false;
  std::size_t registers = 0, edges = 0;  // of the graph; edges 0 when it was not built
  tfewest_scan scan;                     // when searched
};

tfewest_beside fewest_beside(const tuua& u);

// What fewest_beside found, for one line: "0 of 1 (optimal), flip-flops: 0
// of 4", or why it was not sought ("not sought on a register graph of 2500
// registers (above 2000); ufm scan finds them").
std::string beside_words(const tuua& u, const tfewest_beside& b);
