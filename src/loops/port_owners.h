// Index of the owner of each port, giving the answers of port2element
// without walking PSI.
#pragma once

#include <vector>

#include "loops/port_slots.h"
#include "model/uua.h"

class tportowners {
 public:
  // One walk over PSI, keeping for each port the smallest element that holds
  // it; the ports are numbered as watched ports are (tportslots: a table by
  // number when dense, else a binary search).  Entries added to PSI later
  // with no ports (those of indexing lookups) change no answer.
  explicit tportowners(const tidsetmap& PSI);

  // The smallest element whose port set holds `port`, 0 when none does.
  tid owner(tid port) const {
    const std::uint32_t slot = ports_.slot(port);
    return slot == tportslots::NONE ? 0 : owners_[slot];
  }

 private:
  tportslots ports_;         // every port of PSI
  std::vector<tid> owners_;  // by slot
};
