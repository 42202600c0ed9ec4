// ufm cut MODEL.ufm [-o OUT] [--seed N] [--fewest] [--time-limit SECONDS]:
// loopcut's loop cutting with a seed, or with the fewest registers
// (cut/cut_run.h), and the elapsed time as loopcut gives it.
#include <cstdlib>

#include "commands/commands.h"
#include "common/errors.h"
#include "common/timing.h"
#include "cut/cut_run.h"

namespace {

class tcut_command : public tcommand {
 public:
  const char* name() const override { return "cut"; }
  const char* help() const override {
    return "Break the register loops of a model as loopcut does, with a seed, or with the fewest registers";
  }
  void add_options(CLI::App& app) override {
    app.add_option("MODEL", opt_.model, "Model file (.ufm)")->required();
    app.add_option("-o,--output", opt_.output,
                   "Model file to write (default: MODEL cut at its first dot, then _noloop.ufm)");
    app.add_option("--seed", opt_.seed, "Seed of the random choice of the cut connections (default 1)");
    app.add_flag("--fewest", opt_.fewest,
                 "Insert the fewest registers that break every loop of the cut list, instead of one per loop");
    app.add_option("--time-limit", opt_.time_limit,
                   "Seconds for the search of --fewest; when they run out the best choice found and a lower bound "
                   "are given")
        ->check(CLI::NonNegativeNumber);
  }
  int run(std::ostream& out, std::ostream& err) override {
    const tstopwatch watch;
    std::string last;
    tuua model;
    clear_system_error();
    int rc = cut_run(model, opt_, out, last);
    int tds = 0, tdms = 0;
    watch.split(tds, tdms);
    out << "Analysis finished @ ";
    disp_tdelta(out, tds, tdms);
    out << '\n';
    if (!last.empty()) out << last << '\n';
    out << std::flush;
    // The transcript says what failed in loopcut's words; the system's
    // reason follows on the error stream.
    if (rc != 0 && last_system_error() != 0) err << "ERROR" << system_reason_with_path() << '\n';
    if (!output_written(out, err) && rc == 0) rc = 2;
    err << std::flush;
    // The output is written and closed: the model's memory goes back with
    // the process as a whole rather than node by node.
    std::_Exit(rc == 0 ? 0 : 2);
  }

 private:
  tcut_options opt_;
};

}  // namespace

std::unique_ptr<tcommand> make_cut_command() { return std::make_unique<tcut_command>(); }
