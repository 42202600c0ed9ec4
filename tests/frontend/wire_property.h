// The wires that loop cutting must keep: every pair of C from an element
// output or unit input to an element input or unit output.  After cutting,
// each is still in C or runs through a register that the cutting inserted
// (source to its D, its Q to the sink).
#pragma once

#include <string>
#include <vector>

#include "model/uua.h"

namespace frontend_test {

inline std::vector<tpair> driver_to_sink_wires(const tuua& u) {
  std::vector<tpair> wires;
  for (const tpair& p : u.C) {
    if (p.f == p.s) continue;
    const bool source = u.OUTP.contains(p.f) || u.PI.contains(p.f);
    const bool sink = u.INP.contains(p.s) || u.PO.contains(p.s);
    if (source && sink) wires.push_back(p);
  }
  return wires;
}

// The wires of `before` that `after` lost, as "a,b" texts.
inline std::vector<std::string> lost_wires(const tuua& before, const tuua& after) {
  // The D and Q ports of the registers the cutting added.
  std::vector<std::pair<tid, tid>> inserted;
  for (tid e : after.E) {
    if (before.E.contains(e)) continue;
    tid d = 0, q = 0;
    auto ports = after.PSI.find(e);
    if (ports == after.PSI.end()) continue;
    for (tid p : ports->second) {
      auto name = after.GN.find(p);
      if (name == after.GN.end()) continue;
      if (name->second == "D") d = p;
      if (name->second == "Q") q = p;
    }
    inserted.emplace_back(d, q);
  }
  std::vector<std::string> lost;
  for (const tpair& w : driver_to_sink_wires(before)) {
    if (after.C.contains(w)) continue;
    bool through = false;
    for (auto [d, q] : inserted) {
      if (after.C.contains(tpair{w.f, d}) && after.C.contains(tpair{q, w.s})) through = true;
    }
    if (!through) lost.push_back(std::to_string(w.f) + "," + std::to_string(w.s));
  }
  return lost;
}

}  // namespace frontend_test
