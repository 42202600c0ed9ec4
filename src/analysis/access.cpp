// Register access of element ports: which registers deliver data to each
// element input (TDR) and take data from each element output (TRV) over
// edge-free paths; the testability check; the small set lookups that the
// test-register steps share.
//
// The accesses are found from the pairs of I rather than by trying every
// register for every port: a register r reaches input ip only along a pair
// (q, ip) of I with q an output of r, so walking the ranges of I that start
// at register outputs (TDR) or at each element output (TRV) visits each
// candidate pair once, O(|those pairs| log n) plus their edge-free tests,
// where trying every (port, register, register port) triple costs
// O(|INP| |R| |IPSI|).
#include "analysis/edge_free.h"
#include "analysis/id_groups.h"
#include "analysis/pair_lookup.h"
#include "analysis/ruua.h"
#include "analysis/transfer_condition.h"

namespace {

// The element owning `port`; a port without an owner counts as owned by 0,
// which is no valid element, so no register is excluded for it.
tid owner_or_none(const tidmap& IPSI, tid port) {
  const auto it = IPSI.find(port);
  return it == IPSI.end() ? 0 : it->second;
}

// Whether `port` belongs to a register.
bool is_register_port(const truua& u, tid port) {
  const auto it = u.IPSI.find(port);
  return it != u.IPSI.end() && u.R.contains(it->second);
}

// Whether `key` has an entry in `access` holding `r`.
bool listed(const tidsetmap& access, tid key, tid r) {
  const auto it = access.find(key);
  return it != access.end() && it->second.contains(r);
}

}  // namespace

void truua::findTDR() {
  TDR.clear();
  const tedge_steps edges(*this);
  const tid_groups outputs = ports_by_owner(IPSI, OUTP);
  for (tid r : R) {
    for (tid q : outputs.of(r)) {
      for (const tpair& p : tpairs_from(I, q)) {
        const tid ip = p.s;
        if (!INP.contains(ip) || owner_or_none(IPSI, ip) == r || listed(TDR, ip, r)) continue;
        if (edges.edge_free(p)) TDR[ip].insert(r);
      }
    }
  }
  make_union(TDR, ATDR);
}

void truua::findTRV() {
  TRV.clear();
  const tedge_steps edges(*this);
  for (tid op : OUTP) {
    if (exists_pair(op, PO, C)) continue;  // wired straight to a primary output
    const tid el = owner_or_none(IPSI, op);
    for (const tpair& p : tpairs_from(I, op)) {
      const tid q = p.s;
      if (!INP.contains(q)) continue;
      const auto owner = IPSI.find(q);
      if (owner == IPSI.end()) continue;
      const tid r = owner->second;
      if (r == el || !R.contains(r) || listed(TRV, op, r)) continue;
      if (edges.edge_free(p)) TRV[op].insert(r);
    }
  }
  make_union(TRV, ATRV);
}

tid truua::check_testable() {
  const telset fed = reached_from(I, PI);
  for (tid ip : INP) {
    if (is_register_port(*this, ip)) continue;
    if (!TDR.contains(ip) && !fed.contains(ip)) return ip;
  }
  for (tid op : OUTP) {
    if (is_register_port(*this, op)) continue;
    if (!TRV.contains(op) && !exists_pair(op, PO, I)) return op;
  }
  return 0;
}

void truua::get_psi(int reg, const telset& filter, telset& gates) const {
  gates.clear();
  for (const auto& [port, owner] : IPSI) {
    if (owner == reg && filter.contains(port)) gates.insert(gates.end(), port);
  }
}

bool truua::check_Mcond(int first, int second, const std::string& cond) const {
  return transfer_has_condition(*this, first, second, cond);
}

bool truua::check_Medgefree_path(const tpair& pair) const {
  return edge_free_pair(*this, pair, [this](tid a, tid b) {
    return M.contains(tpair{a, b}) && (check_Mcond(a, b, EDGE_RISING) || check_Mcond(a, b, EDGE_FALLING));
  });
}

bool truua::exists_pair(tid f, const telset& s, const tpairset& p) const { return pair_from_into(p, f, s); }

void truua::make_union(const tidsetmap& PARTS, telset& UNION) const {
  UNION.clear();
  for (const auto& [key, part] : PARTS) UNION.insert(part.begin(), part.end());
}
