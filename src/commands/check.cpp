// ufm check MODEL.ufm: the consistency checks of a model file in words.
// Exit status 0 when the model passes, 2 when it cannot be read, 3 when it
// fails a check.
#include <sstream>

#include "analysis/check_report.h"
#include "commands/commands.h"

namespace {

enum : int { kCheckPassed = 0, kCheckUnreadable = 2, kCheckFailed = 3 };

int run_check(const std::string& fname, std::ostream& out, std::ostream& err) {
  tuua uua;
  std::ostringstream sections;  // the reader's list of sections met is not shown
  clear_system_error();
  if (terr e = uua.LoadFormalUUA(fname, sections); e != ERR_OK) {
    err << error_text(e, "model " + fname) << "\n";
    return kCheckUnreadable;
  }
  out << "Model " << fname << ": unit: " << uua.name << ", elements: " << uua.E.size()
      << ", registers: " << uua.R.size() << ", element ports: " << uua.P.size() << ", connections: " << uua.C.size()
      << '\n';
  tcheck_report r = check_model(uua);
  print_check_report(uua, r, out, load_names_beside(fname, err));
  out << (r.passed() ? "passed" : "FAILED") << '\n';
  return r.passed() ? kCheckPassed : kCheckFailed;
}

class tcheck_command : public tcommand {
 public:
  const char* name() const override { return "check"; }
  const char* help() const override { return "Check a model file and report the results"; }
  void add_options(CLI::App& app) override { app.add_option("MODEL", model_, "Model file (.ufm)")->required(); }
  int run(std::ostream& out, std::ostream& err) override { return run_check(model_, out, err); }

 private:
  std::string model_;
};

}  // namespace

std::unique_ptr<tcommand> make_check_command() { return std::make_unique<tcheck_command>(); }
