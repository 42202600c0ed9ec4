// Test input and test output registers (TIR, TOR).
//
// Whether a register r qualifies for t does not depend on which input port d
// of r is loadable (or which output port is readable), so the loadable and
// readable registers are found first, each pair of I tried at most once; the
// partners of each t then come from the ranges of I that start at register
// outputs (TIR) or at the outputs of t (TOR).  Cost O(|I| log n) plus the
// edge-free tests, where trying every (t, r, q1, q2, d) combination against
// the whole of I costs O(|ATDR| |R| ports³ |I|).
#include <optional>

#include "analysis/edge_free.h"
#include "analysis/id_groups.h"
#include "analysis/pair_lookup.h"
#include "analysis/ruua.h"

namespace {

// The register owning the element input `port`; none when the port is not
// an input, has no owner or its owner is no register.
std::optional<tid> register_of_input(const truua& u, tid port) {
  if (!u.INP.contains(port)) return std::nullopt;
  const auto it = u.IPSI.find(port);
  if (it == u.IPSI.end() || !u.R.contains(it->second)) return std::nullopt;
  return it->second;
}

// Whether a register can be its own partner: it has an input and an output.
bool has_both_sides(const tid_groups& inputs, const tid_groups& outputs, tid r) {
  return !inputs.of(r).empty() && !outputs.of(r).empty();
}

// Completes a partner map: every member of `wanted` without partners is its
// own partner.
void fill_missing(const telset& wanted, tidsetmap& partners) {
  for (tid t : wanted) {
    if (!partners.contains(t)) partners[t].insert(t);
  }
}

}  // namespace

void truua::findTIR() {
  TIR.clear();
  const tedge_steps edges(*this);
  const tid_groups inputs = ports_by_owner(IPSI, INP);
  const tid_groups outputs = ports_by_owner(IPSI, OUTP);

  // Registers with a loadable input: a pair (src, d) of I with an edge-free
  // path, d an input of the register, src a primary input or a free output.
  telset transfer_ends;
  for (const tpair& m : M) transfer_ends.insert(m.s);
  telset loadable;
  auto load_from = [&](tid src) {
    for (const tpair& p : tpairs_from(I, src)) {
      if (p.s == src) continue;
      const std::optional<tid> r = register_of_input(*this, p.s);
      if (!r || loadable.contains(*r)) continue;
      if (edges.edge_free(p)) loadable.insert(*r);
    }
  };
  for (tid src : PI) load_from(src);
  for (tid src : OUTP) {
    if (!PI.contains(src) && !transfer_ends.contains(src)) load_from(src);
  }

  // r is a partner of t when an output of r reaches an input of t in I, or
  // when r is t itself.
  for (tid r : loadable) {
    for (tid q2 : outputs.of(r)) {
      for (const tpair& p : tpairs_from(I, q2)) {
        if (!INP.contains(p.s)) continue;
        const auto owner = IPSI.find(p.s);
        if (owner != IPSI.end() && ATDR.contains(owner->second)) TIR[owner->second].insert(r);
      }
    }
    if (ATDR.contains(r) && has_both_sides(inputs, outputs, r)) TIR[r].insert(r);
  }
  fill_missing(ATDR, TIR);
  make_union(TIR, ATIR);
}

void truua::findTOR() {
  TOR.clear();
  const tedge_steps edges(*this);
  const tid_groups inputs = ports_by_owner(IPSI, INP);
  const tid_groups outputs = ports_by_owner(IPSI, OUTP);

  // Registers with a readable output: a pair (d, dst) of I with an edge-free
  // path, d an output of the register, dst a primary output or a free input.
  auto readable_output = [&](tid d) {
    for (const tpair& p : tpairs_from(I, d)) {
      const tid dst = p.s;
      const bool free_end = PO.contains(dst) || (INP.contains(dst) && !gate_isfirst_inM(dst));
      if (dst != d && free_end && edges.edge_free(p)) return true;
    }
    return false;
  };
  telset readable;
  for (tid r : R) {
    for (tid d : outputs.of(r)) {
      if (readable_output(d)) {
        readable.insert(r);
        break;
      }
    }
  }

  // r is a partner of t when an output of t reaches an input of r in I, or
  // when r is t itself.
  for (tid t : ATRV) {
    for (tid q1 : outputs.of(t)) {
      for (const tpair& p : tpairs_from(I, q1)) {
        const std::optional<tid> r = register_of_input(*this, p.s);
        if (r && readable.contains(*r)) TOR[t].insert(*r);
      }
    }
    if (readable.contains(t) && has_both_sides(inputs, outputs, t)) TOR[t].insert(t);
  }
  fill_missing(ATRV, TOR);
  make_union(TOR, ATOR);
}

bool truua::gate_issecond_inM(tid gate) const {
  for (const tpair& m : M) {
    if (m.s == gate) return true;
  }
  return false;
}

bool truua::gate_isfirst_inM(tid gate) const { return !tpairs_from(M, gate).empty(); }
