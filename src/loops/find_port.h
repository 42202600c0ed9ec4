// Finding a port in a path: paths run to hundreds of ports on large units and
// the loop cutting looks up one port in millions of them, so the search
// compares a block of ports at a time (a loop the compiler turns into vector
// compares) and only then steps through the block that holds it.
#pragma once

#include "model/types.h"

// The first position of `x` in [b, e), or e.
inline const tid* find_port(const tid* b, const tid* e, tid x) {
  constexpr int kBlock = 16;
  while (e - b >= kBlock) {
    bool hit = false;
    for (int j = 0; j < kBlock; ++j) hit |= b[j] == x;
    if (hit) break;
    b += kBlock;
  }
  while (b != e && *b != x) ++b;
  return b;
}
