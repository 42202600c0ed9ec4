// `ufm report`: one self-contained HTML page on the testability of a unit,
// made from its model file: counts, the check results, the testability
// verdict, pictures of the elements and of the register graph (inline SVG
// from Graphviz), one row per register, and the loops.  No network, no
// external file: inline CSS and SVG and a small script that sorts and
// filters the tables.  Every name from the model is escaped.
#pragma once

#include <ostream>
#include <string>

#include "analysis/ruua.h"
#include "names/source_names.h"

// The report of the model `u` (loaded from `model_file`) on `out`, naming
// elements and ports as `names` has them where it does.  The loop scans run
// on `u` when it has paths.  With `before`, the model `u` was made from
// (loaded from `before_file`), a section compares the two.
void write_report(truua& u, const std::string& model_file, std::ostream& out, const tsource_names& names = {},
                  truua* before = nullptr, const std::string& before_file = "");

// The report's file for a model: the model's name with ".html".
std::string default_report_name(const std::string& model_file);

// Loads `model_file` and writes its report to `output` (default: the name
// above), replacing an old file only once the new one is complete.  Prints
// the file written and the time on `out`.  The names beside the model
// (names_file_for) are used where the file is there.  0, or 2 when the
// model cannot be read or the report cannot be written (the error on
// `err`).  With `before_file`, that model is loaded too and compared
// (write_report).
int run_report(const std::string& model_file, const std::string& output, std::ostream& out, std::ostream& err,
               const std::string& before_file = "");
