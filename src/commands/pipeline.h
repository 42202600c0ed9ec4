// The analysis of a unit from its circuit database or a model file, as
// `ufm analyse` runs it:
// stages in a fixed order, each working on one analysis model, and the model
// written out after the last stage run, followed by a short summary.
//
//   import          element descriptions, exception list, model construction,
//                   transfer conditions (MI); from a model file, the model as
//                   the file holds it, without the results of an earlier
//                   analysis
//   paths           transparency paths (I, II, DELTA, RO), with the progress
//                   display of the search
//   access          register access of element ports (TDR, TRV)
//   test-registers  test input and test output registers (TIR, TOR)
//   scan            controllability, observability, scan registers (SCAN)
//
// The model file holds only positive identifiers, so a transfer condition
// that names a port its element lacks (identifier -1 in MI) stays in the
// model but is left out of the file, with a warning on the error stream.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "analysis/ruua.h"
#include "names/source_names.h"

class tro_source;

struct tanalyse_options {
  std::string prefix;      // the circuit database PREFIX.prv, .brn, .spj, .spi, or the model file
  bool model = false;      // `prefix` names a model file (commands/model_input.h)
  std::string output;      // the model file written at the end
  std::string elements;    // element description file; PREFIX.vhc when empty
  std::string exceptions;  // exception list file; PREFIX.exc when empty
  std::string stop_after;  // the last stage to run; every stage when empty
  // The scan choice: "score" (the greedy choice by scores) or "fewest" (the
  // fewest registers that leave no register cycle; self-loops may stay).
  std::string scan = "score";
  // verbose: every transfer left out of the model file on a line of its
  // own, instead of one line for all.  quiet: no progress and no warnings,
  // only errors and the summary.
  bool verbose = false;
  bool quiet = false;
};

// The code of a run that stopped because a stage would take more memory
// than the limit (common/memory_limit.h), and the start of its message.
inline constexpr terr ERR_LIMIT = 15;
inline constexpr const char* kNoMemory = "ERROR: Not enough memory";

// In a run shared out over processes (shard/shard_session.h), after a step
// that every process ran on its own: the worst status of all of them (0
// for success), so that all go on or all stop; where its own status is 0,
// rank 0 says which process failed `where`.  Alone: `status`.
int agree_on(int status, const char* where, std::ostream& err);

// The names of the stages, in the order in which they run.
const std::vector<std::string>& analyse_stages();

// Runs the stages on `uua` up to and including `opt.stop_after`, writes the
// model to `opt.output` and prints the summary.  Progress goes to `out` line
// by line; warnings go to `err`, and on a failure the step that failed and
// the error text, and the code is returned.  ERR_PARAMS when
// `opt.stop_after` names no stage; ERR_LIMIT when a stage ran out of memory.
terr run_analyse(truua& uua, const tanalyse_options& opt, std::ostream& out, std::ostream& err);

// A transfer of an element's description that names a port the element
// lacks: makeMI enters it with the identifier -1.
struct tunmatched_transfer {
  tid element = 0;
  const tms* transfer = nullptr;   // in the model's descriptions
  std::vector<std::string> names;  // from, to, control names without a port, each once
};

// The transfers of `u`'s elements with names that match no port of their
// element, in the order in which makeMI meets them: elements ascending,
// transfers in description order.  Elements without a type or description
// have none.
std::vector<tunmatched_transfer> unmatched_transfers(const truua& u);

// Whether an entry of MI holds the identifier of an unmatched name.
bool holds_unmatched(const tmi::value_type& entry);

// Writes `uua` to `fname` without the entries of MI that hold an unmatched
// name; MI itself is kept.  `left_out` counts the entries left out.  With
// `list`, each transfer left out is reported on `err` with its element, the
// element's type and the unmatched names (one line per transfer of a type
// and set of names); without it one warning line counts them.
// RO from `ro` where that is given (model/writer.h).
terr write_model(truua& uua, const std::string& fname, std::ostream& err, std::size_t& left_out, bool list = true,
                 tro_source* ro = nullptr);

// The summary of an analysis that ran up to and including stage `last`
// (an index into analyse_stages()): the counts, the testability figures
// (analysis/testability_figures.h) from the stages that computed them, then
// the verdict and the scan registers, naming elements and ports and placing
// them as `names` has them where it does.  Below the scan registers, what
// they are (`scan`: "score" or "fewest", as tanalyse_options has it) and
// their flip-flops; beside a choice by scores, the fewest registers that
// break every feedback cycle (graph/scan_answers.h fewest_beside).
void print_summary(truua& uua, std::size_t last, std::ostream& out, const tsource_names& names = {},
                   const std::string& scan = "score");
