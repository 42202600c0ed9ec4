// Result codes of every operation that can fail, and their texts.
#pragma once

#include <cstdint>
#include <string>

using terr = std::int32_t;

enum : terr {
  ERR_OK = 0,
  ERR_PARAMS = 1,
  ERR_OPEN = 2,
  ERR_CREATE = 3,
  ERR_WRITE = 4,
  ERR_FORMAT = 5,
  ERR_INCONSISTENT = 6,
  ERR_NO_CIRCUIT = 7,
  ERR_NO_INPUTS = 8,
  ERR_NO_OUTPUTS = 9,
  ERR_NO_CONNECTIONS = 10,
  ERR_NO_REGISTERS = 11,
  ERR_ELEMENT_IDX = 12,
  ERR_GATE_IDX = 13,
  ERR_INCOMPLETE = 14,
};

// The text shown to the user for a code; codes outside the table give the
// text of an unknown error.
std::string GetErrStr(terr err);
