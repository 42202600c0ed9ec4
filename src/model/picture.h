// A unit's model as a picture and as counts, for people to look at.
//
// The picture is a Graphviz graph at element level: elements are nodes
// labelled with name and type (registers as boxes, registers inserted by the
// loop cutting and chosen scan registers filled), the unit's own ports are
// small nodes at the edges, and a wire from an element output (or a unit
// input) to an element input (or a unit output) is an arrow.  Beyond
// `detail_limit` elements the picture summarises: one node per element type
// with the number of its elements, one arrow per pair of types with the
// number of wires between them.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include "model/uua.h"

// The words on the nodes of the detailed picture: an element's name and a
// unit port's; where a function is empty, the model's names.
struct tpicture_labels {
  std::function<std::string(tid)> element, port;
};

void write_dot(const tuua& u, std::ostream& out, std::size_t detail_limit = 300, const tpicture_labels& labels = {});

// `s` as a quoted Graphviz string (quotes and backslashes escaped, line
// breaks as \n).
std::string dot_quoted(const std::string& s);

// The sizes of the model's sets and relations, one per line.
void print_stats(const tuua& u, std::ostream& out);
