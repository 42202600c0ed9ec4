/*
 * Port lookups walk their map in key order and stop at the first match, returning 0 when nothing
 * matches.
 */
#include "loops/lookups.h"

tid port2element(const tuua& uua, tid port) {
  for (const auto& [el, ports] : uua.PSI) {
    if (ports.contains(port)) return el;
  }
  return 0;
}

bool isregister(const tuua& uua, tid id) { return uua.R.contains(id); }

tid GetNode(const tuua& uua, tid port) {
  for (const auto& [node, ports] : uua.V) {
    if (ports.contains(port)) return node;
  }
  return 0;
}
