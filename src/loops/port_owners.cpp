#include "loops/port_owners.h"

tportowners::tportowners(const tidsetmap& PSI) {
  for (const auto& [el, ports] : PSI) {
    for (tid port : ports) owners_.try_emplace(port, el);
  }
}

tid tportowners::owner(tid port) const {
  auto it = owners_.find(port);
  return it == owners_.end() ? 0 : it->second;
}
