// ufm report MODEL.ufm [-o REPORT.html]: the testability report of a model
// file, one HTML page (report/report.h).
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
  }
  int run(std::ostream& out, std::ostream& err) override { return run_report(model_, output_, out, err); }

 private:
  std::string model_, output_;
};

}  // namespace

std::unique_ptr<tcommand> make_report_command() { return std::make_unique<treport_command>(); }
