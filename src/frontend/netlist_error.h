// A netlist that does not have the expected shape or breaks a limit of the
// records.  Thrown inside the front end only; its entry points return
// ERR_FORMAT with the message.
#pragma once

#include <stdexcept>

struct tbad_netlist : std::runtime_error {
  using std::runtime_error::runtime_error;
};
