// Random analysis models for the comparisons with the oracles.  Elements of
// register, multiplexer, inverter and other types take random named ports;
// transfers follow the descriptions as the import enters them; wires join
// inputs to outputs and unit ports from both ends; RO holds random
// alternating walks over wires and transfers, their pairs in I, II or both.
// Some of the model is inconsistent in the ways a hand-made model can be:
// ports without owner, without name or listed by two elements, elements
// without type or description, transfers no description names, pairs of I
// without path, repeated paths.
#pragma once

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "analysis/ruua.h"

namespace unitgen {

struct tshape {
  int elements;
  int walks;   // random walks, each entering some of its prefixes in RO
  int maxlen;  // ports of the longest walk
};

inline void describe(truua& u, const std::string& type, bool reg, bool inv, tmsv transfers) {
  u.vhc[type] = tels{reg, inv, std::move(transfers)};
}

// Element types, with edge and level conditions, conditions that name other
// ports, and two transfers under one pair of names.
inline void random_unit_types(truua& u) {
  describe(u, "DFF", true, false, {{"D", "Q", {{"CLK", "==^"}}}});
  describe(u, "DFFN", true, false, {{"D", "Q", {{"CLK", "==v"}}}});
  describe(u, "LATCH", true, false, {{"D", "Q", {{"EN", "=1"}}}, {"S", "Q", {{"R", "=0"}, {"CLK", "==^"}}}});
  describe(u, "SREG", true, false, {{"S", "Q", {{"EN", "=1"}}}, {"D", "Z", {{"CLK", "==^"}}}});
  describe(u, "MUX", false, false, {{"A", "Y", {{"S", "0"}}}, {"B", "Y", {{"S", "1"}}}, {"A", "Y", {{"S", "=B"}}}});
  describe(u, "INV", false, true, {{"A", "Y", {{"EN", "=1"}}}, {"B", "Z", {{"EN", "=1"}}}});
  describe(u, "CMP", false, false,
           {{"A", "Y", {{"EN", "<=B"}}}, {"B", "Z", {{"EN", ">A"}}}, {"D", "Y", {{"S", "==^ "}, {"R", "=Q"}}}});
  describe(u, "ODD", false, false, {{"A", "Y", {{"CLK", "==v"}, {"S", "=Q"}}}, {"S", "Z", {{"X", "=NONE"}}}});
}

class tgenerator {
 public:
  explicit tgenerator(unsigned seed) : rng_(seed) {}

  truua unit(const tshape& sh) {
    truua u;
    random_unit_types(u);
    static const std::vector<std::string> types{"DFF", "DFFN", "LATCH", "SREG", "MUX", "INV", "CMP", "ODD"};
    static const std::vector<std::string> in_names{"A", "B", "D", "S", "R"};
    static const std::vector<std::string> out_names{"Y", "Q", "Z"};
    static const std::vector<std::string> ctrl_names{"CLK", "EN"};
    tid next = 1;
    for (tid e = 1; e <= sh.elements; ++e) {
      u.E.insert(e);
      const int kind = pick(0, 99);
      if (kind >= 4) u.ELT[e] = kind < 12 ? "NOPE" : types[pick(0, static_cast<int>(types.size()) - 1)];
      const auto d = u.ELT.contains(e) ? u.vhc.find(u.ELT[e]) : u.vhc.end();
      if ((d != u.vhc.end() && d->second.isreg) || chance(4)) u.R.insert(e);
      if (d != u.vhc.end() && d->second.isinv) u.INV.insert(e);
      std::vector<tid> ins, outs;
      for (int n = pick(0, 3); n > 0; --n) ins.push_back(port(u, e, next++, in_names, u.INP));
      for (int n = chance(12) ? 0 : pick(1, 2); n > 0; --n) outs.push_back(port(u, e, next++, out_names, u.OUTP));
      if (chance(50)) port(u, e, next++, ctrl_names, u.CI);
      if (!ins.empty() && chance(10)) u.OUTP.insert(ins.front());  // bidirectional
      if (d != u.vhc.end()) transfers(u, d->second, ins, outs);
    }
    const tid element_ports = next - 1;
    for (int n = pick(0, 3); n > 0; --n) {
      u.M.insert(tpair{pick(1, element_ports), pick(1, element_ports)});  // named by no description
    }
    for (int n = pick(1, 3); n > 0; --n) unit_port(u, next++, "in", u.PI);
    for (int n = pick(1, 3); n > 0; --n) unit_port(u, next++, "out", u.PO);
    wires(u);
    paths(u, sh, next - 1);
    return u;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int pct) { return pick(0, 99) < pct; }
  template <class C>
  auto any(const C& c) {
    auto it = c.begin();
    std::advance(it, pick(0, static_cast<int>(c.size()) - 1));
    return *it;
  }

  tid port(truua& u, tid e, tid p, const std::vector<std::string>& names, telset& group) {
    group.insert(p);
    u.P.insert(p);
    u.PSI[e].insert(p);
    if (!chance(4)) u.IPSI[p] = e;
    if (!chance(4)) u.GN[p] = names[pick(0, static_cast<int>(names.size()) - 1)];
    if (chance(3)) u.PSI[pick(1, static_cast<int>(u.E.size()))].insert(p);  // listed by a second element
    return p;
  }

  void unit_port(truua& u, tid p, const char* prefix, telset& group) {
    group.insert(p);
    u.GN[p] = prefix + std::to_string(p);
  }

  // The pairs of M the import enters: for each input, the first transfer
  // from its name, to the first output of the transfer's end name.
  void transfers(truua& u, const tels& d, const std::vector<tid>& ins, const std::vector<tid>& outs) {
    for (tid in : ins) {
      if (!u.GN.contains(in)) continue;
      for (const tms& ms : d.msv) {
        if (ms.from != u.GN[in]) continue;
        for (tid out : outs) {
          if (u.GN.contains(out) && u.GN[out] == ms.to) {
            u.M.insert(tpair{in, out});
            break;
          }
        }
        break;
      }
    }
  }

  // Each element input from a driver, each primary output from an element
  // output, entered from both ends.
  void wires(truua& u) {
    std::vector<tid> drivers(u.OUTP.begin(), u.OUTP.end());
    drivers.insert(drivers.end(), u.PI.begin(), u.PI.end());
    auto wire = [&](tid a, tid b) {
      u.C.insert(tpair{a, b});
      u.C.insert(tpair{b, a});
    };
    for (tid in : u.INP) {
      if (chance(80)) wire(any(drivers), in);
    }
    if (u.OUTP.empty()) return;
    for (tid out : u.PO) wire(any(u.OUTP), out);
  }

  // Random walks alternating wires and transfers; prefixes enter RO.
  void paths(truua& u, const tshape& sh, tid last_port) {
    std::vector<std::vector<tpair>> next_c(last_port + 1), next_m(last_port + 1);
    for (const tpair& c : u.C) next_c[c.f].push_back(c);
    for (const tpair& m : u.M) next_m[m.f].push_back(m);
    std::vector<tid> starts(u.OUTP.begin(), u.OUTP.end());
    starts.insert(starts.end(), u.PI.begin(), u.PI.end());
    for (int w = 0; w < sh.walks; ++w) {
      tsequence seq{chance(75) && !starts.empty() ? any(starts) : pick(1, last_port)};
      bool was_wire = next_c[seq.back()].empty() || (!next_m[seq.back()].empty() && chance(50));
      while (static_cast<int>(seq.size()) < sh.maxlen) {
        const auto& choices = was_wire ? next_m[seq.back()] : next_c[seq.back()];
        if (choices.empty()) break;
        const tid x = any(choices).s;
        if (std::find(seq.begin(), seq.end(), x) != seq.end()) break;
        seq.push_back(x);
        was_wire = !was_wire;
        if (chance(60)) enter(u, seq);
      }
    }
    for (int n = pick(0, 2); n > 0; --n) enter(u, {pick(1, last_port)});  // a port with itself
    for (int n = pick(0, last_port / 4); n > 0; --n) {                    // pairs without a path
      const tid a = chance(40) && !u.PI.empty() ? any(u.PI) : pick(1, last_port);
      const tid b = chance(40) && !u.PO.empty() ? any(u.PO) : pick(1, last_port);
      u.I.insert(tpair{a, b});
    }
  }

  void enter(truua& u, const tsequence& seq) {
    const tpair key{seq.front(), seq.back()};
    const int times = chance(5) ? 2 : 1;
    for (int n = 0; n < times; ++n) u.RO.insert({key, seq});
    const int cls = pick(0, 99);
    if (cls < 85) u.I.insert(key);
    if (cls >= 80) u.II.insert(key);
  }

  std::mt19937 rng_;
};

}  // namespace unitgen
