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
    return slot == tportslots::kNone ? 0 : owners_[slot];
  }

  // Whether the owner of each port is one of a set of elements, found once
  // per port: then owned_by(marks, port) == elements.contains(owner(port))
  // without a search of the set for every question.
  struct tmarks {
    std::vector<std::uint8_t> by_slot;
    bool none = false;  // for ports without an owner (owner 0)
  };
  tmarks mark(const telset& elements) const {
    tmarks m;
    m.by_slot.reserve(owners_.size());
    for (tid o : owners_) m.by_slot.push_back(elements.contains(o) ? 1 : 0);
    m.none = elements.contains(0);
    return m;
  }
  bool owned_by(const tmarks& m, tid port) const {
    const std::uint32_t slot = ports_.slot(port);
    return slot == tportslots::kNone ? m.none : m.by_slot[slot] != 0;
  }

 private:
  tportslots ports_;         // every port of PSI
  std::vector<tid> owners_;  // by slot
};
