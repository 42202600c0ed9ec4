// Import of a gate-level .bench netlist into a circuit database: the four
// record files of PREFIX and, beside them, the element descriptions and the
// exception list of the gate types the netlist uses (PREFIX.vhc, .exc).
#pragma once

#include <ostream>

#include "frontend/import_design.h"

// As import_design, for opt.design a .bench file; --top and --cells do not
// apply (ERR_PARAMS).  Nothing is written for a malformed file.
terr import_bench(const timport_options& opt, std::ostream& out, std::ostream& err, timport_summary* summary);
