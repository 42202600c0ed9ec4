// The full names, source places and signals of a netlist's elements and
// gates (names/source_names.h), kept from the reading through the mapping.
//
// The readers note where each cell and signal comes from (tnlowner::file,
// line; tnlsignal::file, line); keep_full_names() keeps every name before
// the mapping fits it into a record (tnlowner::full_name,
// tnlgate::full_name); once the gates are numbered, netlist_source_names()
// gathers it all by element and gate number, the signal of a gate made from
// its signal bits.
#pragma once

#include <string>
#include <vector>

#include "frontend/netlist.h"
#include "names/source_names.h"

// The file (directories dropped) and first line of a Yosys "src" attribute:
// "./rtl/picorv32.v:1240.5-1240.20" -> "picorv32.v", 1240.  Of several
// places ("a.v:3.1-3.9|b.v:7.2-7.8") the first.  Without a readable line,
// line 0; an empty attribute gives an empty file.
void parse_src(const std::string& src, std::string& file, int& line);

// Copies each owner's and gate's name into its full_name where that is
// still empty.
void keep_full_names(tnetlist& nl);

// The designer's signal of the signal bits `bits` (in port order, least
// significant first): "state" for all of a signal, "state[2]" or
// "state[3:1]" for a run of its bits, "{a[1:0], b}" for bits of several
// (most significant first, as Verilog writes it); "" when no bit has a
// signal.  Among the signals of a bit, one that holds all of `bits` in a
// run is taken first, then the shortest name, then the first in
// alphabetical order.  `place`, when given, gets the signal of the first
// run.
std::string signal_of_bits(const tnetlist& nl, const std::vector<int>& bits, const tnlsignal** place = nullptr);

// The entries of every element and gate of a numbered netlist.  Joins get no
// signal (their name says what they join).
tsource_names netlist_source_names(const tnetlist& nl);
