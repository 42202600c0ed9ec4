// Access to the private lookups of truua for the analysis tests.
#pragma once

#include <string>

#include "analysis/ruua.h"

// Forwards calls from the tests to lookups and scoring steps of truua, adding no logic and keeping
// no state of its own. The lookups take the unit as const; the scoring steps and the score access
// need a mutable one, since they work on the scores stored in it.
struct truua_probe {
  // The set starts with -99 in it, so a lookup that inserted without clearing would show -99 in
  // the result.
  static telset get_psi(const truua& u, tid reg, const telset& filter) {
    telset gates{-99};  // replaced, not added to
    u.get_psi(reg, filter, gates);
    return gates;
  }
  static bool check_Mcond(const truua& u, tid first, tid second, const std::string& cond) {
    return u.check_Mcond(first, second, cond);
  }
  static bool check_Medgefree_path(const truua& u, const tpair& pair) { return u.check_Medgefree_path(pair); }
  static bool exists_pair(const truua& u, tid f, const telset& s, const tpairset& p) { return u.exists_pair(f, s, p); }
  static bool gate_issecond_inM(const truua& u, tid gate) { return u.gate_issecond_inM(gate); }
  static bool gate_isfirst_inM(const truua& u, tid gate) { return u.gate_isfirst_inM(gate); }
  static telset get_diffset(const truua& u, const telset& a, const telset& b) { return u.get_diffset(a, b); }
  static void addTDRs(const truua& u, tid el, const tidsetmap& LTIR, telset& LCTDR) { u.addTDRs(el, LTIR, LCTDR); }
  static tid gn2id(const truua& u, tid el, const std::string& gn) { return u.gn2id(el, gn); }
  static std::string subst_mset(const truua& u, tid el, const std::string& str) { return u.subst_mset(el, str); }
  // A reference into the unit, so a test can set scores directly; it is valid only while the unit
  // lives.
  static tscore& score(truua& u) { return u.SCORE; }
  static void makeSCORE(truua& u) { u.makeSCORE(); }
  static void make_obs_score(truua& u) { u.make_obs_score(); }
  static tid get_maxscore(const truua& u) { return u.get_maxscore(); }
};
