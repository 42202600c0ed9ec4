// Input ports tied to constants.
//
// An element input whose bits are all constants (the "+ 1" of a counter, a
// multiplexer's constant case, a comparison with a fixed value) is not a
// port the unit can drive: it is left out of its element, so that the model
// does not hold an input that nothing drives.  A port with some constant
// bits keeps its other bits.  Unit ports are kept whatever they carry.
#pragma once

#include "frontend/netlist.h"

// Removes those inputs from the elements of `nl`, counts them in
// nl.constant_ports and names each in nl.details.
void drop_constant_inputs(tnetlist& nl);
