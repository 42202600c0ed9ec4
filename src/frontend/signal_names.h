// Elements named after the signals they drive.
//
// Yosys names most cells itself ("$auto$ff.cc:266:slice$3787",
// "$procdff$3594"), which tells a designer nothing.  An element whose name
// Yosys made up (it starts with "$") is named after a designer's signal
// (tnlsignal) that its outputs drive:
//
//   1. a signal all of whose bits the element drives, the shortest name
//      first (then the first in alphabetical order): "state";
//   2. otherwise the signal of which it drives the most bits (then the
//      shortest, then the first in alphabetical order), with the index range
//      of those bits when they are one run: "mem[7:4]", "flags[2]";
//   3. otherwise it keeps its name.
//
// A name longer than kNameMaxLen first loses length in the hierarchy
// prefix of a flattened instance: each instance name, from the outermost,
// is cut to its first character and its trailing digits ("core2.alu.acc"
// -> "c2.a.acc"), so that two instances stay apart.  The names are made
// unique later, with the other names (short_names.h); the new name is only
// the wish of the element and yields to the names that cells already have.
#pragma once

#include <string>
#include <vector>

#include "frontend/netlist.h"

// `name` with its hierarchy prefix cut as above until it fits kNameMaxLen
// with `reserve` characters to spare, or as far as it goes.
std::string short_hierarchy(const std::string& name, std::size_t reserve = 0);

// The signal names wanted for the elements of `nl`, in element order: the
// new name, or "" where the element keeps its own.
std::vector<std::string> signal_names(const tnetlist& nl);
