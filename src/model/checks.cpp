#include <limits>

#include "model/uua.h"

terr tuua::check_validity() const {
  if (INP.empty()) return ERR_NO_INPUTS;
  if (OUTP.empty()) return ERR_NO_OUTPUTS;
  if (C.empty()) return ERR_NO_CONNECTIONS;
  if (R.empty()) return ERR_NO_REGISTERS;
  // Both sets are ordered, so their smallest member decides.
  if (!E.empty() && *E.begin() <= 0) return ERR_ELEMENT_IDX;
  if (!P.empty() && *P.begin() <= 0) return ERR_GATE_IDX;
  return ERR_OK;
}

namespace {

bool in_any(tid p, const telset& a, const telset& b, const telset& c) {
  return a.contains(p) || b.contains(p) || c.contains(p);
}

}  // namespace

// An input x is bound by a pair (q, x) of C with q != x and q a port that can
// drive: one of OUTP, CI or PI.  One pass over C collects the bound inputs.
tid tuua::check_ipunbound(const telset& INPUT) const {
  if (INPUT.empty()) return 0;
  telset driven;
  for (const tpair& c : C) {
    if (c.f != c.s && INPUT.contains(c.s) && in_any(c.f, OUTP, CI, PI)) driven.insert(c.s);
  }
  for (tid x : INPUT) {
    if (!driven.contains(x)) return x;
  }
  return 0;
}

// An output x is bound by a pair (x, q) of C with q != x and q a port that can
// be driven: one of INP, CI or PO.  The pairs of x are one range of C.
tid tuua::check_opunbound() const {
  constexpr tid lowest = std::numeric_limits<tid>::min();
  for (tid x : OUTP) {
    bool bound = false;
    for (auto it = C.lower_bound(tpair{x, lowest}); it != C.end() && it->f == x && !bound; ++it) {
      bound = it->s != x && in_any(it->s, INP, CI, PO);
    }
    if (!bound) return x;
  }
  return 0;
}
