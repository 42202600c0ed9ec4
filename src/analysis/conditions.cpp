// Transfer condition relation (MI): the element descriptions instantiated
// for every element, port names turned into the element's port identifiers.
//
// An element without a type or without a description is skipped and the
// build goes on with the next element, so that one element without
// transfers to describe does not drop the conditions of all that follow it.
#include <cstdio>
#include <utility>

#include "analysis/ruua.h"
#include "analysis/transfer_condition.h"

void truua::makeMI() {
  MI.clear();
  for (tid el : E) {
    const auto type = ELT.find(el);
    if (type == ELT.end()) continue;
    const auto desc = vhc.find(type->second);
    if (desc == vhc.end()) continue;
    for (const tms& ms : desc->second.msv) {
      tmiel conditions;
      for (const auto& [control, text] : ms.mset) {
        conditions.insert(tidstrpair{gn2id(el, control), subst_mset(el, text)});
      }
      MI.insert({tpair{gn2id(el, ms.from), gn2id(el, ms.to)}, std::move(conditions)});
    }
  }
}

// A walk of the ports of `el` rather than of all of GN: the same port, the
// lowest of that name, in O(ports of el x log |GN|).
tid truua::gn2id(tid el, const std::string& gn) const { return element_port_named(*this, el, gn); }

std::string truua::subst_mset(tid el, const std::string& str) const {
  if (str == "==^" || str == "==v") return str;
  auto x = str.rfind('=');
  if (x == std::string::npos) x = str.rfind('<');
  if (x == std::string::npos) x = str.rfind('>');
  if (x == std::string::npos) return str;
  const tid y = gn2id(el, str.substr(x + 1));
  if (y == -1) return str;
  char id[16];
  std::snprintf(id, sizeof id, "%d", y);
  return str.substr(0, x + 1) + "[" + id + "]";
}
