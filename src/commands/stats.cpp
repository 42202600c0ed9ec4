// ufm stats MODEL.ufm: the counts of a model file.
#include "commands/commands.h"
#include "commands/model_views.h"

namespace {

// The path parsed into model_ goes to run_stats() unchanged and its status is returned; the
// argument is required, so a missing one fails in parsing, before run().
class tstats_command : public tcommand {
 public:
  const char* name() const override { return "stats"; }
  const char* help() const override { return "Print the counts of a model file"; }
  void add_options(CLI::App& app) override { app.add_option("MODEL", model_, "Model file (.ufm)")->required(); }
  int run(std::ostream& out, std::ostream& err) override { return run_stats(model_, out, err); }

 private:
  std::string model_;
};

}  // namespace

std::unique_ptr<tcommand> make_stats_command() { return std::make_unique<tstats_command>(); }
