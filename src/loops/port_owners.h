// Index of the owner of each port, giving the answers of port2element
// without walking PSI.
#pragma once

#include "model/uua.h"

class tportowners {
 public:
  // One walk over PSI in ascending element order, keeping the first element
  // met for each port: O(|PSI| log |P|).  Entries added to PSI later with no
  // ports (those of indexing lookups) change no answer.
  explicit tportowners(const tidsetmap& PSI);

  // The smallest element whose port set holds `port`, 0 when none does.
  tid owner(tid port) const;

 private:
  tidmap owners_;
};
