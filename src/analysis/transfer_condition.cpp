#include "analysis/transfer_condition.h"

bool transfer_has_condition(const truua& u, tid first, tid second, const std::string& cond) {
  const auto owner1 = u.IPSI.find(first);
  const auto owner2 = u.IPSI.find(second);
  if (owner1 == u.IPSI.end() || owner2 == u.IPSI.end() || owner1->second != owner2->second) return false;
  const auto type = u.ELT.find(owner1->second);
  const auto desc = type == u.ELT.end() ? u.vhc.end() : u.vhc.find(type->second);
  if (desc == u.vhc.end()) {
    // No description: the conditions the model holds for the pair.
    for (auto [it, end] = u.MI.equal_range(tpair{first, second}); it != end; ++it) {
      for (const tidstrpair& c : it->second) {
        if (c.s == cond) return true;
      }
    }
    return false;
  }
  const auto name1 = u.GN.find(first);
  const auto name2 = u.GN.find(second);
  if (name1 == u.GN.end() || name2 == u.GN.end()) return false;
  for (const tms& ms : desc->second.msv) {
    if (ms.from != name1->second || ms.to != name2->second) continue;
    for (const auto& [control, text] : ms.mset) {
      if (text == cond) return true;
    }
  }
  return false;
}

bool is_edge_transfer(const truua& u, tid first, tid second) {
  return transfer_has_condition(u, first, second, EDGE_RISING) ||
         transfer_has_condition(u, first, second, EDGE_FALLING);
}

// Walking the ports of `el` in ascending order meets them in the order of
// GN, so the first port named `name` is the lowest port of that name.
tid element_port_named(const tuua& u, tid el, const std::string& name) {
  const auto ports = u.PSI.find(el);
  if (ports == u.PSI.end()) return -1;
  for (tid port : ports->second) {
    const auto named = u.GN.find(port);
    if (named != u.GN.end() && named->second == name) return port;
  }
  return -1;
}
