// The writing step of the front end: a numbered netlist as a circuit
// database.
#pragma once

#include <string>

#include "frontend/netlist.h"

// Writes the four files of PREFIX (PREFIX.prv, .brn, .spj, .spi) with
// database number `id` and date text `date`.  ERR_CREATE or ERR_WRITE with
// the reason in `why`.
terr write_netlist_db(const tnetlist& nl, const std::string& prefix, std::string& why, longint id = 1,
                      const std::string& date = "");
