// Index of the owner of each port, giving the answers of port2element
// without walking PSI.
#pragma once

#include <vector>

#include "model/uua.h"

class tportowners {
 public:
  // One walk over PSI in ascending element order, keeping the first element
  // met for each port: O(|PSI| log |P|).  When the ports' numbers are dense
  // enough (as they are in every model the tools make) the answers go into
  // a table by number, found in O(1).  Entries added to PSI later with no
  // ports (those of indexing lookups) change no answer.
  explicit tportowners(const tidsetmap& PSI);

  // The smallest element whose port set holds `port`, 0 when none does.
  tid owner(tid port) const;

 private:
  tidmap owners_;
  tid first_ = 0;           // the smallest port
  std::vector<tid> table_;  // owner of first_ + i, when dense
};
