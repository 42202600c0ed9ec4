#include "graph/register_graph.h"

#include <algorithm>

#include <absl/container/flat_hash_map.h>

std::size_t tregister_graph::self_loops() const {
  return static_cast<std::size_t>(
      std::count_if(edges.begin(), edges.end(), [](auto e) { return e.first == e.second; }));
}

namespace {

// The ports of the unit numbered densely, with their steps.
struct tport_net {
  absl::flat_hash_map<tid, int> index;
  std::vector<tid> id;
  std::vector<std::vector<int>> wires, transfers;
  std::vector<int> owner;  // vertex of the register that owns the port, -1 for none
  std::vector<bool> data_input, blocked;

  int at(tid port) {
    auto [it, fresh] = index.try_emplace(port, static_cast<int>(id.size()));
    if (fresh) {
      id.push_back(port);
      wires.emplace_back();
      transfers.emplace_back();
      owner.push_back(-1);
      data_input.push_back(false);
      blocked.push_back(false);
    }
    return it->second;
  }
};

}  // namespace

tregister_graph register_graph(const tuua& u) {
  tregister_graph g;
  g.registers.assign(u.R.begin(), u.R.end());
  tport_net net;
  for (tid p : u.P) net.at(p);
  for (std::size_t r = 0; r < g.registers.size(); ++r) {
    auto it = u.PSI.find(g.registers[r]);
    if (it == u.PSI.end()) continue;
    for (tid p : it->second) net.owner[static_cast<std::size_t>(net.at(p))] = static_cast<int>(r);
  }
  for (tid p : u.CI) net.blocked[static_cast<std::size_t>(net.at(p))] = true;
  for (tid p : u.INP) net.data_input[static_cast<std::size_t>(net.at(p))] = true;
  // A wire carries data from an output to an input, whichever side C
  // records it from; two inputs on one net (or two outputs) pass nothing to
  // each other.
  for (const tpair& w : u.C) {
    int a = net.at(w.f), b = net.at(w.s);
    if (a == b) continue;
    if (u.OUTP.contains(w.f) && u.INP.contains(w.s)) net.wires[static_cast<std::size_t>(a)].push_back(b);
    if (u.OUTP.contains(w.s) && u.INP.contains(w.f)) net.wires[static_cast<std::size_t>(b)].push_back(a);
  }
  for (const tpair& t : u.M) {
    int a = net.at(t.f), b = net.at(t.s);
    // Data does not pass through a register within one step.
    if (net.owner[static_cast<std::size_t>(a)] >= 0) continue;
    net.transfers[static_cast<std::size_t>(a)].push_back(b);
  }
  std::vector<int> seen(net.id.size(), -1);
  std::vector<int> todo;
  for (std::size_t r = 0; r < g.registers.size(); ++r) {
    const int stamp = static_cast<int>(r);
    todo.clear();
    auto it = u.PSI.find(g.registers[r]);
    if (it == u.PSI.end()) continue;
    for (tid p : it->second) {
      int i = net.at(p);
      if (u.OUTP.contains(p) && !net.blocked[static_cast<std::size_t>(i)]) {
        seen[static_cast<std::size_t>(i)] = stamp;
        todo.push_back(i);
      }
    }
    std::vector<int> reached;
    auto visit = [&](int q) {
      auto qi = static_cast<std::size_t>(q);
      if (seen[qi] == stamp || net.blocked[qi]) return;
      seen[qi] = stamp;
      if (int s = net.owner[qi]; s >= 0) {
        if (net.data_input[qi]) reached.push_back(s);
        return;  // the data stops at a register
      }
      todo.push_back(q);
    };
    while (!todo.empty()) {
      int p = todo.back();
      todo.pop_back();
      for (int q : net.wires[static_cast<std::size_t>(p)]) visit(q);
      for (int q : net.transfers[static_cast<std::size_t>(p)]) visit(q);
    }
    std::sort(reached.begin(), reached.end());
    reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
    for (int s : reached) g.edges.emplace_back(static_cast<int>(r), s);
  }
  return g;
}
