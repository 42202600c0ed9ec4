// Cutting of the loops on the cut list: a new register in one connection of
// each loop, with the model rewired around it, then the output model.
#pragma once

#include <ostream>
#include <string>

#include "loops/run.h"
#include "model/uua.h"

// Inserts a register into every loop of `loopscut`, one progress line each.
void cut_loops(tuua& uua, const tro& loopscut, const trandom& rnd, std::ostream& out);

// The name of the output model for the model file `nunit`.
std::string output_name(const std::string& nunit);

// Writes the output model and reports it; 0, or 2 when it cannot be written.
int write_output(const tuua& uua, const std::string& nunit, std::ostream& out);
// The same for a model file of any name.
int write_model_file(const tuua& uua, const std::string& name, std::ostream& out);
