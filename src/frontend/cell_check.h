// Whether the cells of a netlist fit the cell library: the loader pairs
// each input (or bidirectional) gate of a described cell with the output
// that the first transfer from that gate's name names, and refuses the
// whole database when the cell has no such output.  A netlist that Yosys
// wrote for its own cells always fits the shipped library; one edited by
// hand, or a library of other cells, may not.
#pragma once

#include <string>

#include "frontend/netlist.h"
#include "import/descriptions.h"

// The first cell that does not fit `vhc`, as a sentence naming the cell,
// its type and the transfer; "" when every cell fits.  Cells of types the
// library does not describe always fit.
std::string misfit_cell(const tnetlist& nl, const tvhc& vhc);
