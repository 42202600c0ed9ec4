// Lookups shared by the loop-breaking phases, as plain walks over the model.
// The phases use indexes that give the same answers; these walks are the
// reference the tests compare them with.
#pragma once

#include "model/uua.h"

// The element whose PSI port set holds `port`, searching PSI in ascending
// element order; 0 when no element owns the port.
tid port2element(const tuua& uua, tid port);
// Whether `id` is a register (a member of R).
bool isregister(const tuua& uua, tid id);
// The node (key of V) whose port set holds `port`, searching V in ascending
// node order; 0 when the port lies on no node.
tid GetNode(const tuua& uua, tid port);
