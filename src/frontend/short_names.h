// Names cut to what a record holds (kNameMaxLen characters), distinct
// within their scope (the circuit's ports; the elements).
#pragma once

#include <string>
#include <vector>

#include "frontend/netlist.h"

// The names of one scope, each cut to kNameMaxLen characters and kept
// distinct: a longer name loses the directories of file names inside it
// (Yosys puts source file names into the names it makes up); when still too
// long, or then taken, it keeps its head and gets "~" and a number.  Names
// that fit stay as they are.  A name marked in `soft` (a wish, such as a
// signal name for an element) yields to every other name that fits, and
// among equal names the first keeps it.
std::vector<std::string> short_names(const std::vector<std::string>& names, const std::vector<bool>& soft = {});

// Names the circuit, its ports and the elements of `nl` within the limits,
// taking the wished names of the elements (`wanted`, "" for none) where
// they can be had.  Each shortening goes to nl.notes, each element named
// after a signal to nl.details.
void fit_names(tnetlist& nl, const std::vector<std::string>& wanted);
