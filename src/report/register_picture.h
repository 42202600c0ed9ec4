// The register graph of a unit as a Graphviz picture: one node per register,
// an arrow where data passes from one register to another through logic
// (self-loops included); registers inserted by the loop cutting filled
// orange, scan registers blue, as in the element drawing.
#pragma once

#include <ostream>

#include "graph/register_graph.h"
#include "model/uua.h"
#include "names/source_names.h"

// The registers are named by element_words where `names` knows them.
void write_register_dot(const tuua& u, const tregister_graph& g, std::ostream& out, const tsource_names& names = {});
