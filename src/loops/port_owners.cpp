#include "loops/port_owners.h"

namespace {

std::vector<tid> ports_of(const tidsetmap& PSI) {
  std::vector<tid> ports;
  for (const auto& [el, set] : PSI) ports.insert(ports.end(), set.begin(), set.end());
  return ports;
}

}  // namespace

tportowners::tportowners(const tidsetmap& PSI) : ports_(ports_of(PSI)), owners_(ports_.size(), 0) {
  // Walked from the greatest element down, the smallest owner is written last.
  for (auto it = PSI.rbegin(); it != PSI.rend(); ++it) {
    for (tid port : it->second) owners_[ports_.slot(port)] = it->first;
  }
}
