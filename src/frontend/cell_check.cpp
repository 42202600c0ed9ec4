#include "frontend/cell_check.h"

#include <algorithm>

namespace {

bool has_gate(const std::vector<tnlgate>& gates, const std::string& name) {
  return std::any_of(gates.begin(), gates.end(), [&](const tnlgate& g) { return g.name == name; });
}

// The first transfer of the description that starts at `from`, or nullptr.
const tms* first_transfer(const tels& description, const std::string& from) {
  for (const tms& t : description.msv) {
    if (t.from == from) return &t;
  }
  return nullptr;
}

}  // namespace

std::string misfit_cell(const tnetlist& nl, const tvhc& vhc) {
  for (const tnlowner& cell : nl.elements) {
    // The loader looks the type up as the record stores it.
    auto described = vhc.find(cell.type.substr(0, kNameMaxLen));
    if (described == vhc.end()) continue;
    for (const auto* gates : {&cell.in, &cell.inout}) {
      for (const tnlgate& g : *gates) {
        const tms* t = first_transfer(described->second, g.name);
        if (t == nullptr || has_gate(cell.inout, t->to) || has_gate(cell.out, t->to)) continue;
        return "cell " + cell.name + " of type " + cell.type + " has no output " + t->to + " for the transfer " +
               t->from + " -> " + t->to + " of the cell library";
      }
    }
  }
  return "";
}
