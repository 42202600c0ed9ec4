#include "analysis/check_report.h"

#include <algorithm>

namespace {

std::string port_words(const tuua& uua, tid port) {
  auto it = uua.GN.find(port);
  return "port " + std::to_string(port) + (it == uua.GN.end() ? " (no name)" : " (" + it->second + ")");
}

std::string owned_port_words(const truua& u, tid port) {
  std::string words = "port " + std::to_string(port);
  if (const auto name = u.GN.find(port); name != u.GN.end()) words += " (" + name->second + ")";
  if (const auto owner = u.IPSI.find(port); owner != u.IPSI.end()) {
    words += " of element " + std::to_string(owner->second);
    if (const auto el = u.ELN.find(owner->second); el != u.ELN.end()) words += " (" + el->second + ")";
  }
  return words;
}

// Whether check_testable named `port` as an input: it fails the input test,
// which check_testable applies to every input before any output.
bool unfed_input(const truua& u, tid port) {
  if (!u.INP.contains(port) || u.TDR.contains(port)) return false;
  return std::none_of(u.PI.begin(), u.PI.end(), [&](tid p) { return u.I.contains(tpair{p, port}); });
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

std::string testability_words(truua& uua) {
  const tid port = uua.check_testable();
  if (port == 0) return "yes, every port of a non-register element is fed and observed";
  return "no, " + owned_port_words(uua, port) +
         (unfed_input(uua, port) ? " is fed by no primary input and no register"
                                 : " reaches no primary output and no register");
}
