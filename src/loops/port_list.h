// Text of a port sequence in the transcript lines of the loop scans.
#pragma once

#include <ostream>

#include "model/types.h"

// Writes the ports of `seq` separated by ",", nothing for an empty sequence.
void print_ports(std::ostream& out, const tsequence& seq);
