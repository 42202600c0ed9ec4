// `ufm stats` and `ufm dot`: the counts and the picture of a model file.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "model/uua.h"
#include "names/source_names.h"

// What a picture draws: Graphviz source of the model on the stream.
// `names`: those beside the model file (names/source_names.h), for the labels.
using tdraw = std::function<void(const tuua&, const tsource_names& names, std::ostream&)>;

// Loads `fname` and prints its counts on `out`.  0, or 2 when the model
// cannot be read (the error on `err`).
int run_stats(const std::string& fname, std::ostream& out, std::ostream& err);

// Loads `fname` and writes its picture: Graphviz source, or with `svg` the
// picture rendered by Graphviz's `dot`, to `output` (standard output `out`
// when empty).  0, or 2 when the model cannot be read, the output cannot be
// written or `dot` fails.
// `draw` makes the source (default: the element drawing, write_dot).
int run_dot(const std::string& fname, const std::string& output, bool svg, std::ostream& out, std::ostream& err,
            const tdraw& draw = {});
