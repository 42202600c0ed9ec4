// The checks of a model in words, as `ufm check`, the summary of `ufm
// analyse` and the testability report give them: the validity of the model,
// the element inputs that nothing drives, the element outputs that drive
// nothing, and whether the unit is testable.
#pragma once

#include <ostream>
#include <string>

#include "analysis/ruua.h"
#include "names/source_names.h"

// The results of the three checks of one model.
struct tcheck_report {
  terr validity = ERR_OK;  // check_validity
  tid unbound_input = 0;   // check_ipunbound(INP): the first input not driven, or 0
  tid unbound_output = 0;  // check_opunbound: the first output that drives nothing, or 0

  bool passed() const { return validity == ERR_OK && unbound_input == 0 && unbound_output == 0; }
};

tcheck_report check_model(const tuua& uua);

// One line per check, naming a port by its number and name (with its
// signal where `names` has it: port_words).
void print_check_report(const tuua& uua, const tcheck_report& r, std::ostream& out, const tsource_names& names = {});

// The verdict of the testability check in words: "yes, ..." or "no, port
// 21 (B) of element 2 (inc) is fed by no primary input and no register".
// Needs IPSI, I, TDR and TRV.  With `names`, the port and the element are
// named as the design has them: "port 21 (B, state[2]) of element 2 (inc at
// counter.v:5)".
std::string testability_words(truua& uua, const tsource_names& names = {});
