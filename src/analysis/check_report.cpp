/*
 * Turns the results of the model checks into sentences for a reader. check_model collects three
 * results from a const model and print_check_report words them later, while testability_words runs
 * check_testable itself and words its answer at once. In these results port 0 stands for no port
 * found, so it selects the favourable sentence.
 */
#include "analysis/check_report.h"

#include <algorithm>

namespace {

std::string named_port(const tuua& uua, const tsource_names& names, tid port) {
  const std::string words = port_words(uua, names, port);
  return "port " + std::to_string(port) + (words.empty() ? " (no name)" : " (" + words + ")");
}

// The name, the owning element and the element's name are each added only when they are found, so
// a port without an entry in IPSI still gives a usable phrase.
std::string owned_port_words(const truua& u, const tsource_names& names, tid port) {
  std::string words = "port " + std::to_string(port);
  if (const std::string name = port_words(u, names, port); !name.empty()) words += " (" + name + ")";
  if (const auto owner = u.IPSI.find(port); owner != u.IPSI.end()) {
    words += " of element " + std::to_string(owner->second);
    if (const std::string el = element_words(u, names, owner->second); !el.empty()) words += " (" + el + ")";
  }
  return words;
}

// Whether check_testable named `port` as an input: it fails the input test,
// which check_testable applies to every input before any output.
bool unfed_input(const truua& u, tid port) {
  // For a port that passed the input test, the answer is false, which makes testability_words word
  // the failure as an output's.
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

void print_check_report(const tuua& uua, const tcheck_report& r, std::ostream& out, const tsource_names& names) {
  out << "validity: "
      << (r.validity == ERR_OK ? "the model has inputs, outputs, connections, registers and "
                                 "valid identifiers"
                               : GetErrStr(r.validity))
      << '\n';
  out << "inputs: "
      << (r.unbound_input == 0 ? "every element input is driven"
                               : named_port(uua, names, r.unbound_input) + " is an element input that nothing drives")
      << '\n';
  out << "outputs: "
      << (r.unbound_output == 0
              ? "every element output drives a port"
              : named_port(uua, names, r.unbound_output) + " is an element output that drives nothing")
      << '\n';
}

std::string testability_words(truua& uua, const tsource_names& names) {
  const tid port = uua.check_testable();
  if (port == 0) return "yes, every port of a non-register element is fed and observed";
  // The port number alone does not tell which of the two tests failed, so unfed_input repeats the
  // input test to choose the ending.
  return "no, " + owned_port_words(uua, names, port) +
         (unfed_input(uua, port) ? " is fed by no primary input and no register"
                                 : " reaches no primary output and no register");
}
