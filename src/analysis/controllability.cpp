// Controllability and observability of test registers (CTR, NCTR, OBS,
// NOBS) and the registers they serve (CTDR, OTRV).
//
// The ports fed from a primary input are found once from the ranges of I
// that start at primary inputs, and the ports of each register from one walk
// of IPSI, instead of a walk of IPSI and of PI for every register.
#include "analysis/id_groups.h"
#include "analysis/pair_lookup.h"
#include "analysis/ruua.h"

void truua::makeCTR() {
  CTR.clear();
  const telset fed = reached_from(I, PI);
  const tid_groups inputs = ports_by_owner(IPSI, INP);
  for (tid t : ATIR) {
    for (tid q : inputs.of(t)) {
      if (fed.contains(q)) {
        CTR.insert(t);
        break;
      }
    }
  }
  NCTR = get_diffset(ATIR, CTR);
}

void truua::makeOBS() {
  OBS.clear();
  const tid_groups outputs = ports_by_owner(IPSI, OUTP);
  for (tid t : ATOR) {
    for (tid q : outputs.of(t)) {
      if (exists_pair(q, PO, I)) {
        OBS.insert(t);
        break;
      }
    }
  }
  NOBS = get_diffset(ATOR, OBS);
}

void truua::makeCTDR(const telset& LATDR, const tidsetmap& LTIR, const telset& LCTR, telset& LCTDR) {
  LCTDR.clear();
  for (tid t : LATDR) {
    const auto it = LTIR.find(t);
    if (it != LTIR.end() && intersects(it->second, LCTR)) LCTDR.insert(t);
  }
}

telset truua::get_diffset(const telset& S1, const telset& S2) const {
  telset diff;
  auto other = S2.begin();
  for (tid x : S1) {
    while (other != S2.end() && *other < x) ++other;
    if (other == S2.end() || *other != x) diff.insert(diff.end(), x);
  }
  return diff;
}
