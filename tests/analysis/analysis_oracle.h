// The analysis steps after the transparency paths written as the plain
// algorithms: ports of an element by a walk of IPSI, transfer conditions by a
// search of the descriptions at every step of every path, the test
// registers by trying every (t, r, q1, q2, d) against the whole of I, scores
// by counting over TIR for every candidate, port names by a walk of GN.
// Polynomial of high degree - only for small units and for comparison with
// the indexed operations.
//
// Where the plain algorithm leaves a case open, these follow the choices of
// the operations: a port without owner counts as owned by 0; a greedy scan
// phase stops when the best score is 0 or there is no candidate; makeMI
// skips an element without a type or without a description.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "analysis/ruua.h"

namespace oracle {

inline tid owner(const truua& u, tid port) {
  const auto it = u.IPSI.find(port);
  return it == u.IPSI.end() ? 0 : it->second;
}

inline telset get_psi(const truua& u, tid reg, const telset& filter) {
  telset gates;
  for (const auto& [port, el] : u.IPSI) {
    if (el == reg && filter.contains(port)) gates.insert(port);
  }
  return gates;
}

inline bool check_Mcond(const truua& u, tid first, tid second, const std::string& cond) {
  if (!u.GN.contains(first) || !u.GN.contains(second)) return false;
  if (!u.IPSI.contains(first) || !u.IPSI.contains(second)) return false;
  const tid el = u.IPSI.at(first);
  if (el != u.IPSI.at(second)) return false;
  if (!u.ELT.contains(el)) return false;
  if (!u.vhc.contains(u.ELT.at(el))) return false;
  for (const tms& ms : u.vhc.at(u.ELT.at(el)).msv) {
    if (ms.from == u.GN.at(first) && ms.to == u.GN.at(second)) {
      for (const auto& [control, text] : ms.mset) {
        if (text == cond) return true;
      }
    }
  }
  return false;
}

inline bool check_Medgefree_path(const truua& u, const tpair& pair) {
  if (!u.I.contains(pair)) return false;
  for (auto [it, end] = u.RO.equal_range(pair); it != end; ++it) {
    const tsequence& p = it->second;
    bool free = true;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
      if (u.M.contains(tpair{p[i], p[i + 1]}) &&
          (check_Mcond(u, p[i], p[i + 1], "==^") || check_Mcond(u, p[i], p[i + 1], "==v"))) {
        free = false;
        break;
      }
    }
    if (free) return true;
  }
  return false;
}

inline bool exists_pair(tid f, const telset& s, const tpairset& p) {
  for (tid x : s) {
    if (p.contains(tpair{f, x})) return true;
  }
  return false;
}

inline telset make_union(const tidsetmap& parts) {
  telset all;
  for (const auto& [key, part] : parts) {
    for (tid x : part) all.insert(x);
  }
  return all;
}

inline void findTDR(truua& u) {
  u.TDR.clear();
  for (tid ip : u.INP) {
    const tid el = owner(u, ip);
    for (tid r : u.R) {
      if (r == el) continue;
      for (tid q : get_psi(u, r, u.OUTP)) {
        if (check_Medgefree_path(u, tpair{q, ip})) u.TDR[ip].insert(r);
      }
    }
  }
  u.ATDR = make_union(u.TDR);
}

inline void findTRV(truua& u) {
  u.TRV.clear();
  for (tid op : u.OUTP) {
    const tid el = owner(u, op);
    for (tid r : u.R) {
      if (r == el) continue;
      for (tid q : get_psi(u, r, u.INP)) {
        if (check_Medgefree_path(u, tpair{op, q}) && !exists_pair(op, u.PO, u.C)) u.TRV[op].insert(r);
      }
    }
  }
  u.ATRV = make_union(u.TRV);
}

inline tid check_testable(const truua& u) {
  auto of_register = [&](tid port) { return u.IPSI.contains(port) && u.R.contains(u.IPSI.at(port)); };
  for (tid ip : u.INP) {
    if (of_register(ip)) continue;
    if (u.TDR.contains(ip)) continue;
    bool fed = false;
    for (tid p : u.PI) {
      if (u.I.contains(tpair{p, ip})) {
        fed = true;
        break;
      }
    }
    if (!fed) return ip;
  }
  for (tid op : u.OUTP) {
    if (of_register(op)) continue;
    if (u.TRV.contains(op)) continue;
    bool seen = false;
    for (tid p : u.PO) {
      if (u.I.contains(tpair{op, p})) {
        seen = true;
        break;
      }
    }
    if (!seen) return op;
  }
  return 0;
}

inline bool gate_issecond_inM(const truua& u, tid gate) {
  for (const tpair& m : u.M) {
    if (m.s == gate) return true;
  }
  return false;
}

inline bool gate_isfirst_inM(const truua& u, tid gate) {
  for (const tpair& m : u.M) {
    if (m.f == gate) return true;
  }
  return false;
}

inline void findTIR(truua& u) {
  u.TIR.clear();
  for (tid t : u.ATDR) {
    for (tid r : u.R) {
      const telset q1s = get_psi(u, t, u.INP), q2s = get_psi(u, r, u.OUTP), ds = get_psi(u, r, u.INP);
      for (tid q1 : q1s) {
        for (tid q2 : q2s) {
          for (tid d : ds) {
            if (!(u.I.contains(tpair{q2, q1}) || r == t)) continue;
            for (const tpair& p : u.I) {
              if (p.s != d || p.f == d) continue;
              if (!(u.PI.contains(p.f) || (u.OUTP.contains(p.f) && !gate_issecond_inM(u, p.f)))) continue;
              if (check_Medgefree_path(u, p)) {
                u.TIR[t].insert(r);
                break;
              }
            }
          }
        }
      }
    }
    if (!u.TIR.contains(t)) u.TIR[t] = telset{t};
  }
  u.ATIR = make_union(u.TIR);
}

inline void findTOR(truua& u) {
  u.TOR.clear();
  for (tid t : u.ATRV) {
    for (tid r : u.R) {
      const telset q1s = get_psi(u, t, u.OUTP), q2s = get_psi(u, r, u.INP), ds = get_psi(u, r, u.OUTP);
      for (tid q1 : q1s) {
        for (tid q2 : q2s) {
          for (tid d : ds) {
            if (!(u.I.contains(tpair{q1, q2}) || r == t)) continue;
            for (const tpair& p : u.I) {
              if (p.f != d || p.s == d) continue;
              if (!(u.PO.contains(p.s) || (u.INP.contains(p.s) && !gate_isfirst_inM(u, p.s)))) continue;
              if (check_Medgefree_path(u, p)) {
                u.TOR[t].insert(r);
                break;
              }
            }
          }
        }
      }
    }
    if (!u.TOR.contains(t)) u.TOR[t] = telset{t};
  }
  u.ATOR = make_union(u.TOR);
}

inline telset get_diffset(const telset& a, const telset& b) {
  telset diff;
  for (tid x : a) {
    if (!b.contains(x)) diff.insert(x);
  }
  return diff;
}

inline void makeCTR(truua& u) {
  u.CTR.clear();
  for (tid t : u.ATIR) {
    bool found = false;
    for (tid q : get_psi(u, t, u.INP)) {
      for (tid p : u.PI) {
        if (u.I.contains(tpair{p, q})) {
          found = true;
          break;
        }
      }
      if (found) break;
    }
    if (found) u.CTR.insert(t);
  }
  u.NCTR = get_diffset(u.ATIR, u.CTR);
}

inline void makeOBS(truua& u) {
  u.OBS.clear();
  for (tid t : u.ATOR) {
    bool found = false;
    for (tid q : get_psi(u, t, u.OUTP)) {
      for (tid p : u.PO) {
        if (u.I.contains(tpair{q, p})) {
          found = true;
          break;
        }
      }
      if (found) break;
    }
    if (found) u.OBS.insert(t);
  }
  u.NOBS = get_diffset(u.ATOR, u.OBS);
}

inline void makeCTDR(const telset& latdr, const tidsetmap& ltir, const telset& lctr, telset& lctdr) {
  lctdr.clear();
  for (tid t : latdr) {
    if (!ltir.contains(t)) continue;
    for (tid x : ltir.at(t)) {
      if (lctr.contains(x)) {
        lctdr.insert(t);
        break;
      }
    }
  }
}

inline void addTDRs(tid el, const tidsetmap& ltir, telset& lctdr) {
  for (const auto& [t, set] : ltir) {
    if (set.contains(el)) lctdr.insert(t);
  }
}

// Scores of the candidates: the keys of `sets` outside `served` naming them.
inline std::map<tid, tid> scores(const telset& candidates, const tidsetmap& sets, const telset& served) {
  std::map<tid, tid> score;
  for (tid n : candidates) {
    tid count = 0;
    for (const auto& [t, set] : sets) {
      if (set.contains(n) && !served.contains(t)) ++count;
    }
    score[n] = count;
  }
  return score;
}

inline tid get_maxscore(const std::map<tid, tid>& score) {
  if (score.empty()) return 0;
  auto best = score.begin();
  for (auto it = score.begin(); it != score.end(); ++it) {
    if (it->second > best->second) best = it;
  }
  return best->first;
}

inline void makeSCAN(truua& u) {
  u.SCAN.clear();
  auto side = [&](const tidsetmap& regs, const telset& wanted, telset& good, telset& bad, telset& served) {
    for (const auto& [t, set] : regs) {
      if (set.size() == 1 && bad.contains(*set.begin())) {
        const tid e = *set.begin();
        u.SCAN.insert(e);
        addTDRs(e, regs, served);
        good.insert(e);
        bad.erase(e);
      }
    }
    while (served.size() < wanted.size()) {
      const std::map<tid, tid> score = scores(bad, regs, served);
      if (score.empty()) break;
      const tid e = get_maxscore(score);
      if (score.at(e) == 0) break;
      u.SCAN.insert(e);
      good.insert(e);
      bad.erase(e);
      addTDRs(e, regs, served);
    }
  };
  side(u.TIR, u.ATDR, u.CTR, u.NCTR, u.CTDR);
  side(u.TOR, u.ATRV, u.OBS, u.NOBS, u.OTRV);
}

inline tid gn2id(const truua& u, tid el, const std::string& gn) {
  if (!u.PSI.contains(el)) return -1;
  for (const auto& [port, name] : u.GN) {
    if (name == gn && u.PSI.at(el).contains(port)) return port;
  }
  return -1;
}

inline std::string subst_mset(const truua& u, tid el, const std::string& str) {
  if (str == "==^" || str == "==v") return str;
  std::size_t x = str.find_last_of('=');
  if (x == std::string::npos) x = str.find_last_of('<');
  if (x == std::string::npos) x = str.find_last_of('>');
  if (x == std::string::npos) return str;
  const tid y = gn2id(u, el, str.substr(x + 1));
  if (y == -1) return str;
  char num[16];
  std::snprintf(num, sizeof num, "%d", y);
  return str.substr(0, x + 1) + "[" + num + "]";
}

inline void makeMI(truua& u) {
  u.MI.clear();
  for (tid el : u.E) {
    if (!u.ELT.contains(el) || !u.vhc.contains(u.ELT.at(el))) continue;
    for (const tms& ms : u.vhc.at(u.ELT.at(el)).msv) {
      tmiel conditions;
      for (const auto& [control, text] : ms.mset) {
        conditions.insert(tidstrpair{gn2id(u, el, control), subst_mset(u, el, text)});
      }
      u.MI.insert({tpair{gn2id(u, el, ms.from), gn2id(u, el, ms.to)}, conditions});
    }
  }
}

}  // namespace oracle
