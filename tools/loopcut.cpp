// loopcut UNIT.ufm: breaks the register loops of a unit's model and writes
// UNIT_noloop.ufm.  The transcript goes to standard output; where a model's
// format broke, to standard error after it.
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "common/errors.h"
#include "common/memory_limit.h"
#include "common/timing.h"
#include "loops/run.h"
#include "model/uua.h"

namespace {
tuua uua;  // the model of the run
}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  std::cout << kBanner << '\n';
  if (argc != 2) {
    usage(std::cout, argv[0] ? argv[0] : "loopcut");
    return 1;
  }
  const tstopwatch watch;  // the run proper
  // Memory running out ends the run with a message, not by the system's hand.
  guard_address_space();
  // The model is not used after the run: its paths need not be built.
  int rc = kovrin_run_guarded(
      uua, argv[1], std::cout, [] { return static_cast<unsigned>(std::rand()); }, false, &std::cerr);
  int tds = 0, tdms = 0;
  watch.split(tds, tdms);
  std::cout << "Analysis finished @ ";
  disp_tdelta(std::cout, tds, tdms);
  std::cout << '\n' << std::flush;
  // Where a model's format broke goes to standard error, past the transcript.
  if (rc != 0 && !format_place().empty())
    std::cerr << format_place_line(std::string("model ") + argv[1]) << '\n' << std::flush;
  // The output is written and closed: the model's memory goes back with the
  // process as a whole rather than node by node.
  std::_Exit(rc == 0 ? 0 : 2);
}
