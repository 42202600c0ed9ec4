/*
 * Finds register cells in one fixed table, which serves both as the test for a register and as the
 * source of the polarity suffix. The order of the parameters in an entry fixes the order of the
 * letters, so changing it changes the type names produced.
 */
#include "frontend/register_cells.h"

#include <map>
#include <vector>

namespace {

// The flip-flop and latch cells with their polarity parameters (NAME_POLARITY),
// in the order of the type name suffix.
const std::map<std::string, std::vector<std::string>>& register_cells() {
  static const std::map<std::string, std::vector<std::string>> cells = {
      {"$dff", {"CLK"}},
      {"$dffe", {"CLK", "EN"}},
      {"$adff", {"CLK", "ARST"}},
      {"$adffe", {"CLK", "ARST", "EN"}},
      {"$sdff", {"CLK", "SRST"}},
      {"$sdffe", {"CLK", "SRST", "EN"}},
      {"$sdffce", {"CLK", "SRST", "EN"}},
      {"$dffsr", {"CLK", "SET", "CLR"}},
      {"$dffsre", {"CLK", "SET", "CLR", "EN"}},
      {"$aldff", {"CLK", "ALOAD"}},
      {"$aldffe", {"CLK", "ALOAD", "EN"}},
      {"$dlatch", {"EN"}},
      {"$adlatch", {"EN", "ARST"}},
      {"$dlatchsr", {"EN", "SET", "CLR"}},
      {"$sr", {"SET", "CLR"}},
      {"$ff", {}},
      {"$anyinit", {}},
  };
  return cells;
}

}  // namespace

bool is_register_cell(const std::string& type) { return register_cells().count(type) != 0; }

std::string cell_type_name(const std::string& type, const std::function<int(const std::string&)>& param) {
  auto it = register_cells().find(type);
  // Types outside the table and registers without polarity parameters come back unchanged, without
  // asking `param`.
  if (it == register_cells().end() || it->second.empty()) return type;
  std::string suffix;
  bool negative = false;
  for (const std::string& p : it->second) {
    // Only 0 counts as negative; a missing parameter (-1) gives p. For `$dffsr` the values 1, 0, 0
    // give `$dffsr_pnn`, while 1, 1, 1 give plain `$dffsr`.
    bool n = param(p + "_POLARITY") == 0;
    negative = negative || n;
    suffix.push_back(n ? 'n' : 'p');
  }
  return negative ? type + "_" + suffix : type;
}
