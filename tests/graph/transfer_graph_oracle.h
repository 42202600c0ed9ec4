// The register graph along the transfers of the cell library only: an edge
// r -> s when data passes from an output port of r through non-register
// elements, along wires of C and transfers of M, to a data input port of s.
// One search per register, O(R * (P + |C| + |M|)).  Where every transfer of
// an element runs from each of its inputs to each of its outputs (gate-level
// circuits), the structural graph must be this one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "graph/register_graph.h"

namespace transfer_oracle {

inline tregister_graph transfer_register_graph(const tuua& u) {
  tregister_graph g;
  g.registers.assign(u.R.begin(), u.R.end());
  absl::flat_hash_map<tid, int> index;
  std::vector<std::vector<int>> steps;
  std::vector<int> owner;
  std::vector<bool> data_input, blocked;
  auto at = [&](tid p) {
    auto [it, fresh] = index.try_emplace(p, static_cast<int>(steps.size()));
    if (fresh) {
      steps.emplace_back();
      owner.push_back(-1);
      data_input.push_back(false);
      blocked.push_back(false);
    }
    return static_cast<std::size_t>(it->second);
  };
  for (tid p : u.P) at(p);
  for (std::size_t r = 0; r < g.registers.size(); ++r) {
    if (auto it = u.PSI.find(g.registers[r]); it != u.PSI.end()) {
      for (tid p : it->second) owner[at(p)] = static_cast<int>(r);
    }
  }
  for (tid p : u.CI) blocked[at(p)] = true;
  for (tid p : u.INP) data_input[at(p)] = true;
  for (const tpair& w : u.C) {
    const std::size_t a = at(w.f), b = at(w.s);
    if (a == b) continue;
    if (u.OUTP.contains(w.f) && u.INP.contains(w.s)) steps[a].push_back(static_cast<int>(b));
    if (u.OUTP.contains(w.s) && u.INP.contains(w.f)) steps[b].push_back(static_cast<int>(a));
  }
  for (const tpair& t : u.M) {
    const std::size_t a = at(t.f), b = at(t.s);
    if (owner[a] < 0) steps[a].push_back(static_cast<int>(b));  // not through a register
  }
  std::vector<int> seen(steps.size(), -1), todo, reached;
  for (std::size_t r = 0; r < g.registers.size(); ++r) {
    const int stamp = static_cast<int>(r);
    todo.clear();
    reached.clear();
    auto it = u.PSI.find(g.registers[r]);
    if (it == u.PSI.end()) continue;
    for (tid p : it->second) {
      const std::size_t i = at(p);
      if (u.OUTP.contains(p) && !blocked[i]) {
        seen[i] = stamp;
        todo.push_back(static_cast<int>(i));
      }
    }
    while (!todo.empty()) {
      const auto p = static_cast<std::size_t>(todo.back());
      todo.pop_back();
      for (int q : steps[p]) {
        const auto qi = static_cast<std::size_t>(q);
        if (seen[qi] == stamp || blocked[qi]) continue;
        seen[qi] = stamp;
        if (owner[qi] >= 0) {
          if (data_input[qi]) reached.push_back(owner[qi]);
          continue;  // the data stops at a register
        }
        todo.push_back(q);
      }
    }
    std::sort(reached.begin(), reached.end());
    reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
    for (int s : reached) g.edges.emplace_back(static_cast<int>(r), s);
  }
  return g;
}

}  // namespace transfer_oracle
