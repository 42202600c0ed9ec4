/*
 * Erases each element input whose bit list is empty, keeping the order of the rest; the predicate
 * itself counts and notes each removal, once per input.
 */
#include "frontend/const_ports.h"

#include <algorithm>

void drop_constant_inputs(tnetlist& nl) {
  for (tnlowner& e : nl.elements) {
    auto constant = [&](const tnlgate& g) {
      if (!g.bits.empty()) return false;
      nl.details.push_back("input " + g.name + " of " + e.name + " (" + e.type + ") is tied to a constant: left out");
      ++nl.constant_ports;
      return true;
    };
    e.in.erase(std::remove_if(e.in.begin(), e.in.end(), constant), e.in.end());
  }
}
