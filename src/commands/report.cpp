// ufm report MODEL.ufm [-o REPORT.html] [--before BEFORE.ufm]: the
// testability report of a model file, one HTML page (report/report.h), with
// the figures of the model it was made from beside its own.
#include "report/report.h"
#include "commands/commands.h"

namespace {

class treport_command : public tcommand {
 public:
  const char* name() const override { return "report"; }
  const char* help() const override { return "Write the testability report of a model file as one HTML page"; }
  void add_options(CLI::App& app) override {
    app.add_option("MODEL", model_, "Model file (.ufm)")->required();
    app.add_option("-o,--output", output_, "Page to write (default: the model's name with .html)");
    app.add_option("--before", before_, "Model the first was made from (e.g. before loop cutting): compare the two");
  }
  int run(std::ostream& out, std::ostream& err) override { return run_report(model_, output_, out, err, before_); }

 private:
  std::string model_, output_, before_;
};

}  // namespace

std::unique_ptr<tcommand> make_report_command() { return std::make_unique<treport_command>(); }
