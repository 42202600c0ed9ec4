// The reading step of the front end for Yosys JSON netlists (write_json).
#pragma once

#include <string>

#include "frontend/netlist.h"

// Reads module `top` of the netlist `text` (when empty: the module marked
// top, or the only module) into `nl`, with the names as the netlist has them.
// Throws tbad_netlist (frontend/netlist_error.h) when the text is no such
// netlist, and nlohmann::json's exceptions when it is no JSON.
void read_yosys_json(const std::string& text, const std::string& top, tnetlist& nl);
