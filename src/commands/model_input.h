// A model file as the input of `ufm analyse`: told apart from a circuit
// database PREFIX, read, and made ready for the analysis stages.
//
// The model gives the unit's structure as it stands: elements, registers,
// inverting elements, ports and their roles, names, widths, wires, nets,
// the port lists of the elements (PSI), the transfers (M) and their
// conditions (MI).  No element descriptions and no exception list are read:
// the stages find what they need in these fields.  What the file holds of
// an earlier analysis (I, II, RO, DELTA, TDR, TRV, TIR, TOR, SCAN) is
// dropped, to be computed again.
#pragma once

#include <cstddef>
#include <string>

#include "analysis/ruua.h"

// What the argument of `ufm analyse` names.
enum class tanalyse_input {
  database,  // a circuit database PREFIX (PREFIX.prv, .brn, .spj, .spi)
  model,     // a model file
  neither,   // an existing file or folder that is neither
};

// A model when `arg` ends in .ufm or .ufm.zst, or names an existing file
// that is compressed or whose first significant character (after white
// space and # comments) starts a section ("$").  Neither when `arg` names an existing file or folder that
// is not a model and PREFIX.prv does not exist; `why` then says what it
// is.  A database PREFIX otherwise, whether its files exist or not.
tanalyse_input analyse_input_kind(const std::string& arg, std::string& why);

// Reads model file `fname` into `u` (emptied first), drops the results of
// an earlier analysis and enters the port -> element map (IPSI) from PSI.
// 0, or the reader's code (2, 5, 14) or 6 when a port is listed for two
// elements or a transfer joins ports of no one element; `problem` then
// says which.  `dropped` lists the fields dropped that held entries, by
// their keys ("I, II, RO"), empty for none.
terr read_model_input(truua& u, const std::string& fname, std::string& problem, std::string& dropped);

// The transfers of M that have no conditions in MI: in a model that
// `ufm analyse` wrote from a database, those whose description names a
// port the element lacks (left out of the file).  The analysis counts them
// as unclocked.
std::size_t transfers_without_conditions(const tuua& u);
