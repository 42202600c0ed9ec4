// `ufm cut`: the loop cutting of loopcut with a seed of its own, or with the
// fewest registers.
//
// Without `fewest` the run is loopcut's from "Loading unit" on, with the C
// library's generator seeded by `seed`: the same transcript and the same
// output model for the same seed.  With `fewest` the two scans run as
// before, then one register goes into each connection of a minimum set that
// cuts every loop of the cut list (cut/fewest_cuts.h), with loopcut's
// insertion, rewiring and progress lines; the transcript ends with
// "registers inserted: N (optimal)" or "(best found, at least L)".
#pragma once

#include <ostream>
#include <string>

#include "model/uua.h"

struct tcut_options {
  std::string model;   // the model file
  std::string output;  // the output model; loopcut's name when empty
  unsigned seed = 1;
  bool fewest = false;
  double time_limit = 0;  // seconds for the search of --fewest, 0 for none
};

// 0 when the run reached its end, 2 when the model could not be loaded or
// the output could not be written.  With `fewest`, `last` receives the line
// "registers inserted: ..." (without its line end) that ends the transcript.
// Without `fewest`, `uua` ends with an empty RO (the paths are written
// straight from the cutting).
int cut_run(tuua& uua, const tcut_options& opt, std::ostream& out, std::string& last);
