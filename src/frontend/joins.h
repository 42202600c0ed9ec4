// One driver per receiving port.
//
// Where the bits of an element input or of a unit output come from more
// than one source (element outputs and bidirectional gates, unit inputs),
// say a multiplexer's case word made of two registers' bits, a joining
// element is put between them: type "$joinN" with the inputs A0 ... A<N-1>,
// one per source in the order in which the port first takes a bit from it,
// and the output Y, which drives the port.  Input k carries the bits that
// source k gives the port; Y carries the port's driven bits in the port's
// order.  Receiving ports with the same driven bits share one join.  A port
// with more than 255 sources gets a tree of joins.  Fanout is left as it is.
#pragma once

#include <cstddef>
#include <string>

#include "frontend/netlist.h"
#include "import/descriptions.h"

// The type name of a join of `inputs` inputs: "$join2", "$join3", ...
std::string join_type(std::size_t inputs);

// The element description record of that type: every input passes to Y,
// whatever the value of the next input.
std::string join_description(std::size_t inputs);

// The same description as the parser would read it.
tels join_element(std::size_t inputs);

// Inserts the joins into `nl` (after its elements), counts them in
// nl.joins, enters their input counts into nl.join_sizes and describes
// each in nl.details.
void insert_joins(tnetlist& nl);
