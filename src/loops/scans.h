// The two loop scans that fill the cut list.
#pragma once

#include <ostream>

#include "model/uua.h"

// Register loops: RO paths from an output port of a register to an input
// port of the same register that pass no other register.  Appends each to
// `loopscut` and prints it, then the counts.
void scan_register_loops(tuua& uua, tro& loopscut, std::ostream& out);

// Virtual loops: chains of RO paths through non-register elements that come
// back to the register.  Appends each to `loopscut`, prints the counts and
// then the whole cut list.
void scan_virtual_loops(tuua& uua, tro& loopscut, std::ostream& out);
