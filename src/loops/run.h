// The loop-breaking run: load a unit's model, cut every register loop that
// no other register interrupts, write the loop-free model.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "model/uua.h"

// Source of the random numbers that choose the cut connections (rand()).
using trandom = std::function<unsigned()>;

// Runs the whole loop breaking on `uua` for the model file `nunit`, printing
// the transcript on `out`.  Returns 0 when the run reached its end, 2 when the
// model could not be loaded or the output model could not be written.
// Without `keep_paths`, `uua` ends with an empty RO: the cut model's paths
// are written straight from the cutting, never built in `uua` (a caller
// that only wants the file saves that time and memory).
int kovrin_run(tuua& uua, const std::string& nunit, std::ostream& out, const trandom& rnd, bool keep_paths = true);

// kovrin_run, ended with "ERROR: Not enough memory (…)" and 2 when memory
// runs out (std::bad_alloc) at any step, or a step finds that what it would
// make does not fit in the limit; `why`, where given, gets a line with what
// did not fit and how much it needed.
int kovrin_run_guarded(tuua& uua, const std::string& nunit, std::ostream& out, const trandom& rnd,
                       bool keep_paths = true, std::ostream* why = nullptr);

// Prints the usage text for the program path `pname`.
void usage(std::ostream& out, const std::string& pname);

// The banner line, without its line end.
extern const char* const kBanner;
