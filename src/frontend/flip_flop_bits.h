// The flip-flop graph of a Yosys netlist at bit level: one vertex per
// flip-flop bit (a bit of a register cell's Q), and an edge f -> g when the
// value of f can reach an input of g that takes a value (D, an enable, a
// reset, set or clear: every input but the clock) through combinational
// cells.  A combinational cell passes each input bit to the output bits
// that can depend on it:
//
//   bitwise    $and $or $xor $xnor $not $pos $buf   bit i to bit i (a signed
//              operand's top bit also to the bits above it)
//   select     $mux $pmux $bwmux                    data bit i to bit i, the
//              select to every bit ($bwmux: bit i to bit i)
//   arithmetic $add $sub $neg $mul                  bit i to bits i and up
//   the rest   (comparisons, shifts, reductions, logic operators, black boxes)
//              every input bit to every output bit
//
// The import writes the graph beside the database as PREFIX.bits, which
// `ufm scan --bits PREFIX` reads:
//
//   ufm-bits 1
//   flip-flops 3
//   state[0]                 one line per flip-flop, its name
//   state[1]
//   go
//   edges 2
//   0 1                      one line per edge (from, to), ascending
//   2 2
//
// The flip-flops are numbered in the order of the cell names, then of the
// bits of Q.  A flip-flop bit is named after the designer's signal of its Q
// bit: one that holds every bit of the cell's Q (the register's word) first,
// then one that is no port of the module, then the shortest name, then the
// first in alphabetical order; "state[2]" for a bit of a vector, "go" for a
// signal of one bit.  A bit without a designer's signal is named after its
// cell.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct tflip_flop_bits {
  std::vector<std::string> names;          // flip-flop i is names[i]
  std::vector<std::pair<int, int>> edges;  // (from, to), ascending, each once, self-loops included

  std::size_t self_loops() const;
};

// The graph of module `top` (when empty: the module marked top, or the only
// module) of the Yosys JSON netlist `text`.  False with the reason in `why`
// when the text is no such netlist, or when the graph would have more than
// `max_edges` edges (the import, with the default, then writes no bits
// file).
bool flip_flop_bits_of_json(const std::string& text, const std::string& top, tflip_flop_bits& bits, std::string& why,
                            std::size_t max_edges = std::size_t{1} << 25);

// Writes the graph to `path` (replacing it only once complete); false with
// the reason in `why`.
bool write_flip_flop_bits(const tflip_flop_bits& bits, const std::string& path, std::string& why);

// The outcome of reading a bits file.
enum class tbits_read { ok, absent, bad };

// Reads `path`: absent when there is no such file; bad with "PATH: line N:
// what" (or the system's reason) in `why` for anything that is not a bits
// file as written above.
tbits_read read_flip_flop_bits(const std::string& path, tflip_flop_bits& bits, std::string& why);
