// ufm analyse PREFIX -o OUT.ufm [--elements FILE] [--exceptions FILE] [--stop-after STAGE]
//             [--scan score|fewest] [-v|-q] [--threads N] [--memory-limit MIB]
// ufm analyse MODEL.ufm -o OUT.ufm [--stop-after STAGE] [--scan ...] [-v|-q] ...
//
// Progress and the summary on standard output; warnings (transfer
// conditions left out of the model file) and errors on standard error.
#include "commands/commands.h"
#include "commands/model_input.h"
#include "commands/pipeline.h"

namespace {

class tanalyse_command : public tcommand {
 public:
  const char* name() const override { return "analyse"; }
  const char* help() const override {
    return "Analyse a unit, from its circuit database or a model file, and write its model";
  }
  void add_options(CLI::App& app) override {
    app.add_option("PREFIX", opt_.prefix,
                   "Circuit database PREFIX.prv, .brn, .spj and .spi, or a model file (.ufm, or a file that starts "
                   "with a section $NAME) to analyse again: its structure, transfers and their conditions as the "
                   "file holds them, the results of an earlier analysis dropped")
        ->required();
    app.add_option("-o,--output", opt_.output, "Model file to write (.ufm)")->required();
    // The option handles are kept because check_input must know whether the option was given at
    // all, which the text in opt_ alone does not tell.
    elements_ =
        app.add_option("--elements", opt_.elements, "Element description file (default PREFIX.vhc; not for a model)");
    exceptions_ =
        app.add_option("--exceptions", opt_.exceptions, "Exception list file (default PREFIX.exc; not for a model)");
    app.add_option("--stop-after", opt_.stop_after,
                   "Last stage to run before the model is written: import, paths (transparency paths), access "
                   "(register access), test-registers or scan (scan registers)")
        ->check(CLI::IsMember(analyse_stages()));
    app.add_option("--scan", opt_.scan,
                   "Scan choice: score (greedy, by the registers each one serves; the default) or fewest (the "
                   "fewest registers that leave no register feeding back to itself through others)")
        ->check(CLI::IsMember({"score", "fewest"}));
    app.add_flag("-v,--verbose", opt_.verbose,
                 "List every transfer left out of the model file because it names a port its element lacks "
                 "(without it one warning line counts them)");
    app.add_flag("-q,--quiet", opt_.quiet,
                 "Print only errors and the summary (Summary of ... and its lines): no step lines, no warnings; "
                 "before --verbose");
    // Bound to the base class's field, as is --memory-limit below. add_command finds both names
    // already registered and does not add them a second time, so these help texts are the ones
    // shown.
    app.add_option("--threads", threads,
                   "Threads the analysis keeps busy at once (default 0: as many as the machine has cores); "
                   "the model is the same whatever the number");
    app.add_option("--memory-limit", memory_limit_mib,
                   "Memory the analysis may take, in MiB (default: the memory available when the run "
                   "starts, or the control group's limit where lower); a step that would take more stops "
                   "with an error");
  }
  bool shares_out() const override { return true; }
  int run(std::ostream& out, std::ostream& err) override {
    // Every process of a shared run checks its inputs; all go on or none.
    if (const int rc = agree_on(check_input(err), "checking its inputs", err); rc != 0) return rc;
    terr e = run_analyse(uua_, opt_, out, err);
    // Status 4 matches what run_command returns when memory runs out by exception; every other
    // failure of the analysis is 2. Status 1 can come only from the input check.
    return e == ERR_OK ? 0 : e == ERR_LIMIT ? 4 : 2;
  }

 private:
  // Returns 0 to go on, 1 for options that contradict the input, 2 for an input of neither kind.
  // The reason in why is printed only in that last case.
  int check_input(std::ostream& err) {
    std::string why;
    switch (analyse_input_kind(opt_.prefix, why)) {
      case tanalyse_input::database: break;
      case tanalyse_input::model:
        // count() is the number of times the option was met, so even an empty file name given
        // explicitly is refused with a model.
        if (elements_->count() != 0 || exceptions_->count() != 0) {
          err << "ERROR: --elements and --exceptions are for a circuit database; the model file " << opt_.prefix
              << " holds its transfers and their conditions\n";
          return 1;
        }
        // Set only on this path; for a database the field keeps its initial value.
        opt_.model = true;
        break;
      case tanalyse_input::neither:
        err << "ERROR: " << opt_.prefix << " is neither a model file nor a circuit database PREFIX (" << why << ")\n";
        return 2;
    }
    return 0;
  }

  tanalyse_options opt_;
  CLI::Option* elements_ = nullptr;
  CLI::Option* exceptions_ = nullptr;
  truua uua_;  // the model of the run
};

}  // namespace

std::unique_ptr<tcommand> make_analyse_command() { return std::make_unique<tanalyse_command>(); }
