// The testability figures on the report page: the shares and the ports that
// fail at the top of "At a glance", and the comparison of a model with the
// model it was made from (`ufm report AFTER.ufm --before BEFORE.ufm`).
#pragma once

#include <ostream>
#include <string>

#include "analysis/testability_figures.h"

// The figures of a model loaded from its file (IPSI filled from PSI first).  The ports count when the
// model holds register access (TDR or TRV not empty), the registers when it
// holds test registers (TIR or TOR not empty), as the rest of the report
// decides.
ttestability_figures model_figures(truua& u, const tsource_names& names);

// The figures as a table, then the largest groups of ports that fail.
void figures_section(const truua& u, const tsource_names& names, const ttestability_figures& f, std::ostream& out);

// "Before and after": the figures both models hold side by side with the
// change, a note for each figure one of them lacks, and the counts
// (elements, registers and those the loop cutting inserted, ports, wires,
// paths, scan registers and their flip-flops) of both.
void comparison_section(truua& after, truua& before, const std::string& before_file, std::ostream& out);
