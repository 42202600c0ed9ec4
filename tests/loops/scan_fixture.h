// Small hand-built models for the loop-scan tests.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>

#include "loops/scans.h"
#include "model/uua.h"

namespace scanfx {

// Adds element `e` with its input and output ports, a register when `reg`.
inline void element(tuua& u, tid e, std::initializer_list<tid> in, std::initializer_list<tid> out, bool reg = false) {
  u.E.insert(e);
  if (reg) u.R.insert(e);
  telset& ports = u.PSI[e];
  for (tid p : in) {
    ports.insert(p);
    u.INP.insert(p);
    u.P.insert(p);
  }
  for (tid p : out) {
    ports.insert(p);
    u.OUTP.insert(p);
    u.P.insert(p);
  }
}

// Adds an RO path keyed by its first and last port.
inline void path(tuua& u, const tsequence& seq) { u.RO.insert({tpair{seq.front(), seq.back()}, seq}); }

// Transcript of the register-loop scan.
inline std::string register_scan(tuua& u, tro& cut) {
  std::ostringstream out;
  scan_register_loops(u, cut, out);
  return out.str();
}

// Transcript of the virtual-loop scan.
inline std::string virtual_scan(tuua& u, tro& cut) {
  std::ostringstream out;
  scan_virtual_loops(u, cut, out);
  return out.str();
}

}  // namespace scanfx
