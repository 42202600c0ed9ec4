#include "analysis/check_report.h"

#include <sstream>

namespace {

std::string port_words(const tuua& uua, tid port) {
  auto it = uua.GN.find(port);
  return "port " + std::to_string(port) + (it == uua.GN.end() ? " (no name)" : " (" + it->second + ")");
}

}  // namespace

tcheck_report check_model(const tuua& uua) {
  tcheck_report r;
  r.validity = uua.check_validity();
  r.unbound_input = uua.check_ipunbound(uua.INP);
  r.unbound_output = uua.check_opunbound();
  return r;
}

void print_check_report(const tuua& uua, const tcheck_report& r, std::ostream& out) {
  out << "validity: "
      << (r.validity == ERR_OK ? "the model has inputs, outputs, connections, registers and "
                                 "valid identifiers"
                               : GetErrStr(r.validity))
      << '\n';
  out << "inputs: "
      << (r.unbound_input == 0 ? "every element input is driven"
                               : port_words(uua, r.unbound_input) + " is an element input that nothing drives")
      << '\n';
  out << "outputs: "
      << (r.unbound_output == 0 ? "every element output drives a port"
                                : port_words(uua, r.unbound_output) + " is an element output that drives nothing")
      << '\n';
}

int run_check(const std::string& fname, std::ostream& out, std::ostream& err) {
  tuua uua;
  std::ostringstream sections;  // the reader's list of sections met is not shown
  if (terr e = uua.LoadFormalUUA(fname, sections); e != ERR_OK) {
    err << GetErrStr(e) << " (model " << fname << ")\n";
    return CHECK_UNREADABLE;
  }
  out << "Model " << fname << ": unit: " << uua.name << ", elements: " << uua.E.size()
      << ", registers: " << uua.R.size() << ", element ports: " << uua.P.size() << ", connections: " << uua.C.size()
      << '\n';
  tcheck_report r = check_model(uua);
  print_check_report(uua, r, out);
  out << (r.passed() ? "passed" : "FAILED") << '\n';
  return r.passed() ? CHECK_PASSED : CHECK_FAILED;
}
