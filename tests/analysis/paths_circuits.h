// Units for the transparency-path tests and benchmarks: small hand-drawn ones
// and random ones shaped like an import.  Elements have input, output,
// bidirectional and clock ports (IPSI, PSI, INP, OUTP, CI, P), at most one
// transfer per input as a rule (M), some invert (INV); the unit has its own
// inputs and outputs (PI, PO).  Wires (C) are drawn in one of three ways:
//   nets          every port of a net wired to every port of it, itself too,
//                 as the import records a net read from each of its ports;
//   partial_nets  the same with ports missing from some ports' lists;
//   pairs         random wires, each recorded from both ends, not closed
//                 over nets (so a wire and a transfer can form a step of
//                 weight 0 that later sources read).
// Port ids are scattered, so that id order differs from drawing order, and a
// few ports outside the unit may appear in C and M.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <random>
#include <vector>

#include "analysis/ruua.h"

namespace paths_testing {

enum class twiring { nets, partial_nets, pairs };

struct tshape {
  int elements = 6;
  int max_inputs = 3;
  int max_outputs = 2;
  int unit_inputs = 2;
  int unit_outputs = 2;
  twiring wiring = twiring::nets;
  int inverting = 30;        // percent of elements
  int bidirectional = 8;     // percent of element ports
  int transfers = 85;        // percent of inputs with a transfer
  int extra_transfers = 10;  // percent of inputs with a second one
  int clocks = 30;           // percent of elements with a clock port
  int sinkless = 10;         // percent of inputs left unwired (nets)
  int stray = 0;             // ports outside the unit used in C and M
};

class tcircuits {
 public:
  explicit tcircuits(unsigned seed) : rng_(seed) {}

  truua random(const tshape& sh) {
    truua u;
    std::vector<tid> drivers, sinks;
    std::vector<tid> ids = scattered_ids(sh);
    std::size_t next = 0;
    auto port = [&] { return ids[next++]; };

    for (tid e = 1; e <= sh.elements; ++e) {
      u.E.insert(e);
      if (chance(sh.inverting)) u.INV.insert(e);
      std::vector<tid> ins, outs;
      const int nin = pick(1, sh.max_inputs), nout = pick(1, sh.max_outputs);
      for (int k = 0; k < nin + nout; ++k) {
        const tid p = port();
        own(u, e, p);
        if (chance(sh.bidirectional)) {
          u.INP.insert(p), u.OUTP.insert(p), ins.push_back(p), outs.push_back(p);
          drivers.push_back(p), sinks.push_back(p);
        } else if (k < nin) {
          u.INP.insert(p), ins.push_back(p), sinks.push_back(p);
        } else {
          u.OUTP.insert(p), outs.push_back(p), drivers.push_back(p);
        }
      }
      if (chance(sh.clocks)) {
        const tid clk = port();
        own(u, e, clk);
        u.CI.insert(clk), sinks.push_back(clk);
      }
      for (tid in : ins) {
        if (outs.empty()) break;
        if (chance(sh.transfers)) u.M.insert({in, outs[pick(0, static_cast<int>(outs.size()) - 1)]});
        if (chance(sh.extra_transfers)) u.M.insert({in, outs[pick(0, static_cast<int>(outs.size()) - 1)]});
      }
    }
    for (int k = 0; k < sh.unit_inputs; ++k) {
      const tid p = port();
      u.PI.insert(p), drivers.push_back(p);
    }
    for (int k = 0; k < sh.unit_outputs; ++k) {
      const tid p = port();
      u.PO.insert(p), sinks.push_back(p);
      if (chance(15)) u.PI.insert(p), drivers.push_back(p);  // bidirectional
    }
    for (const telset* s : {&u.INP, &u.OUTP, &u.CI}) u.P.insert(s->begin(), s->end());

    std::vector<tid> all = drivers;
    all.insert(all.end(), sinks.begin(), sinks.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    if (sh.wiring == twiring::pairs) {
      for (std::size_t k = 0; k < all.size() * 3 / 2; ++k) {
        const tid a = any(all), b = chance(5) ? a : any(all);
        u.C.insert({a, b}), u.C.insert({b, a});
      }
    } else {
      wire_nets(u, sh, drivers, sinks);
    }
    for (int k = 0; k < sh.stray; ++k) {
      const tid p = port();
      u.C.insert({p, any(all)}), u.C.insert({any(all), p});
      u.M.insert({any(all), p}), u.M.insert({p, any(all)});
    }
    return u;
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(0, 99) < percent; }

 private:
  tid any(const std::vector<tid>& v) { return v[static_cast<std::size_t>(pick(0, static_cast<int>(v.size()) - 1))]; }

  static void own(truua& u, tid e, tid p) {
    u.IPSI[p] = e;
    u.PSI[e].insert(p);
  }

  std::vector<tid> scattered_ids(const tshape& sh) {
    const int most =
        sh.elements * (sh.max_inputs + sh.max_outputs + 1) + 2 * sh.unit_outputs + sh.unit_inputs + sh.stray;
    std::vector<tid> ids(static_cast<std::size_t>(most) * 2);
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), rng_);
    return ids;
  }

  // Each sink joins the net of a random driver; a net is then recorded as
  // the import does, from each of its ports.
  void wire_nets(truua& u, const tshape& sh, const std::vector<tid>& drivers, const std::vector<tid>& sinks) {
    if (drivers.empty()) return;
    std::vector<std::vector<tid>> nets(drivers.size());
    for (std::size_t k = 0; k < drivers.size(); ++k) nets[k].push_back(drivers[k]);
    for (tid s : sinks) {
      if (chance(sh.sinkless)) continue;
      auto& net = nets[static_cast<std::size_t>(pick(0, static_cast<int>(nets.size()) - 1))];
      if (std::find(net.begin(), net.end(), s) == net.end()) net.push_back(s);
    }
    for (const auto& net : nets) {
      for (tid g : net) {
        for (tid x : net) {
          if (sh.wiring == twiring::nets || chance(75)) u.C.insert({g, x});
        }
      }
    }
  }

  std::mt19937 rng_;
};

// Hand-drawn units: ports and wires named by number.
struct tsketch {
  std::initializer_list<tid> ports;                 // element ports (P)
  std::initializer_list<tpair> wires;               // C, as given
  std::initializer_list<tpair> transfers;           // M
  std::initializer_list<tid> inverting_ports = {};  // their owner is in INV
};

// Every port is owned by an element of the same number except the inverting
// ones, which share element 1000.
inline truua sketch(const tsketch& s) {
  truua u;
  for (tid p : s.ports) {
    u.P.insert(p);
    u.IPSI[p] = p;
  }
  for (tid p : s.inverting_ports) u.IPSI[p] = 1000;
  if (s.inverting_ports.size() != 0) u.INV.insert(1000);
  u.C.insert(s.wires.begin(), s.wires.end());
  u.M.insert(s.transfers.begin(), s.transfers.end());
  return u;
}

}  // namespace paths_testing
