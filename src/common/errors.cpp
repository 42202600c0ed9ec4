#include "common/errors.h"

#include <array>

std::string GetErrStr(terr err) {
  static constexpr std::array<const char*, 15> texts = {
      "OK",
      "ERROR: Invalid command line parameter(s)",
      "ERROR: Unable to open file(s)",
      "ERROR: Unable to create file",
      "ERROR: Unable to write to file",
      "ERROR: Invalid file format",
      "ERROR: Files content inconsistent",
      "ERROR: There is no circuit in file",
      "ERROR: There are no input gates in file",
      "ERROR: There are no output gates in file",
      "ERROR: There are no connections in file",
      "ERROR: There are no registers in file",
      "ERROR: Invalid element IDX in file (IDX must be greater than 0)",
      "ERROR: Invalid gate IDX in file (IDX must be greater than 0)",
      "ERROR: Unable read all sets, the model is incomplete",
  };
  if (err < 0 || err >= static_cast<terr>(texts.size())) return "ERROR: Unknown error encountered";
  return texts[err];
}
