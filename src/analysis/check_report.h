// The consistency checks of a model file in words, as `ufm check` reports
// them: the validity of the model, the element inputs that nothing drives
// and the element outputs that drive nothing.
#pragma once

#include <ostream>
#include <string>

#include "model/uua.h"

// The results of the three checks of one model.
struct tcheck_report {
  terr validity = ERR_OK;  // check_validity
  tid unbound_input = 0;   // check_ipunbound(INP): the first input not driven, or 0
  tid unbound_output = 0;  // check_opunbound: the first output that drives nothing, or 0

  bool passed() const { return validity == ERR_OK && unbound_input == 0 && unbound_output == 0; }
};

tcheck_report check_model(const tuua& uua);

// One line per check, naming a port by its number and name.
void print_check_report(const tuua& uua, const tcheck_report& r, std::ostream& out);

// Exit statuses of `ufm check`.
enum : int { CHECK_PASSED = 0, CHECK_UNREADABLE = 2, CHECK_FAILED = 3 };

// Loads the model file `fname`, checks it and reports on `out`; a load
// failure goes to `err`.  Returns one of the statuses above.
int run_check(const std::string& fname, std::ostream& out, std::ostream& err);
