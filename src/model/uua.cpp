/*
 * Empties a model by assigning a fresh one; tests pairs in I.
 */
#include "model/uua.h"

void tuua::clear() { *this = tuua{}; }

bool tuua::ipt(tid from, tid to) const { return I.contains(tpair{from, to}); }
