// Hand-built units for the register graph and the scan choice made from it.
#pragma once

#include <initializer_list>
#include <utility>

#include "model/uua.h"

namespace register_units {

inline void element(tuua& u, tid e, std::initializer_list<tid> in, std::initializer_list<tid> out,
                    std::initializer_list<tid> ci = {}, bool reg = false) {
  u.E.insert(e);
  if (reg) u.R.insert(e);
  for (auto [ports, set] : {std::pair{in, &u.INP}, std::pair{out, &u.OUTP}, std::pair{ci, &u.CI}}) {
    for (tid p : ports) {
      u.PSI[e].insert(p);
      set->insert(p);
      u.P.insert(p);
    }
  }
}

inline void wire(tuua& u, tid a, tid b) { u.C.insert({a, b}); }

// Registers 1, 2, 4, 5 (D, Q, CLK = x1, x2, x3) and a gate 3 (A, B -> Y).
inline tuua unit() {
  tuua u;
  for (tid r : {1, 2, 4, 5}) element(u, r, {r * 10 + 1}, {r * 10 + 2}, {r * 10 + 3}, true);
  element(u, 3, {31, 32}, {33});
  for (tid r : {1, 2, 4, 5}) u.M.insert({r * 10 + 1, r * 10 + 2});
  u.M.insert({31, 33});
  u.M.insert({32, 33});
  wire(u, 12, 31);  // 1 -> gate -> 2
  wire(u, 33, 21);
  wire(u, 21, 33);
  wire(u, 22, 11);  // 2 -> 1, wired directly, recorded from one side
  wire(u, 42, 41);  // 4 feeds itself
  wire(u, 33, 53);  // the gate drives the clock of 5: no data
  wire(u, 13, 23);  // clocks joined: no data
  return u;
}

}  // namespace register_units
