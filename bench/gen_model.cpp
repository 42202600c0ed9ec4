// Generates a synthetic unit model of a chosen size for benchmarks.
//
//   gen_model OUT.ufm [--elements N] [--register-every K] [--paths N]
//                     [--max-path L] [--dense-delta] [--block B] [--seed S]
//
// Elements are numbered 1..N; every K-th is a register (D, Q, CLK ports), the
// others are two-input cells (A, B, Y).  Each output drives a few random
// inputs; nets, transfers and their conditions follow from that.  RO holds
// random walks along wires and through cells, some of them closing a loop
// from a register's Q back to its D; DELTA holds the length of every stored
// path, or with --dense-delta one entry per ordered pair of ports.  With
// --block B the elements form blocks of B consecutive ids whose inputs are
// driven from within the block, except that a register's D input is now and
// then driven from the block before: logic cones between registers stay
// local, as in real designs, instead of spanning the whole unit.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "model/uua.h"

namespace {

struct tcell {
  std::vector<tid> in;
  tid out = 0;
  tid clk = 0;
  bool reg = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: gen_model OUT.ufm [--elements N] [--register-every K] [--paths N] [--max-path L] "
                 "[--dense-delta] [--block B] [--seed S]\n";
    return 1;
  }
  std::string out = argv[1];
  long nel = 1000, every = 10, npaths = 10000, maxpath = 12, seed = 1, block = 0;
  bool dense = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto val = [&] { return i + 1 < argc ? std::atol(argv[++i]) : 0L; };
    if (a == "--elements")
      nel = val();
    else if (a == "--register-every")
      every = val();
    else if (a == "--paths")
      npaths = val();
    else if (a == "--max-path")
      maxpath = val();
    else if (a == "--seed")
      seed = val();
    else if (a == "--block")
      block = val();
    else if (a == "--dense-delta")
      dense = true;
    else {
      std::cerr << "gen_model: unknown option " << a << "\n";
      return 1;
    }
  }
  std::mt19937 rng(static_cast<unsigned>(seed));
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };

  tuua u;
  u.name = "synthetic";
  std::vector<tcell> cells(static_cast<std::size_t>(nel) + 1);
  std::vector<tid> inputs;  // every data input port with its owner
  std::vector<tid> owner(1, 0);
  tid port = 0;
  auto new_port = [&](tid el, const char* name, telset& dir) {
    ++port;
    u.P.insert(port);
    dir.insert(port);
    u.GN[port] = name;
    u.WIDTH[port] = 1 + static_cast<int>(pick(4)) * 8;
    u.PSI[el].insert(port);
    owner.push_back(el);
    return port;
  };
  for (tid el = 1; el <= nel; ++el) {
    tcell& c = cells[el];
    c.reg = el % every == 0;
    u.E.insert(el);
    u.ELN[el] = (c.reg ? "r" : "g") + std::to_string(el);
    u.ELT[el] = c.reg ? "dff" : "and2";
    if (c.reg) {
      u.R.insert(el);
      c.in.push_back(new_port(el, "D", u.INP));
      c.out = new_port(el, "Q", u.OUTP);
      c.clk = new_port(el, "CLK", u.CI);
      u.M.insert(tpair{c.in[0], c.out});
      u.MI.insert({tpair{c.in[0], c.out}, tmiel{tidstrpair{c.clk, "==^"}}});
    } else {
      c.in.push_back(new_port(el, "A", u.INP));
      c.in.push_back(new_port(el, "B", u.INP));
      c.out = new_port(el, "Y", u.OUTP);
      for (tid i : c.in) u.M.insert(tpair{i, c.out});
    }
    for (tid i : c.in) inputs.push_back(i);
  }
  // Wires: every input is driven by one random output; each net is keyed by
  // its driver.
  std::vector<std::vector<tid>> fanout(static_cast<std::size_t>(port) + 1);
  auto driver = [&](tid in) {
    if (block <= 0) return cells[1 + pick(static_cast<std::size_t>(nel))].out;
    long lo = (owner[in] - 1) / block * block + 1;
    if (cells[owner[in]].reg && lo > 1 && pick(4) == 0) lo -= block;
    long hi = std::min(lo + block - 1, nel);
    return cells[static_cast<std::size_t>(lo) + pick(static_cast<std::size_t>(hi - lo + 1))].out;
  };
  for (tid i : inputs) {
    tid drv = driver(i);
    fanout[drv].push_back(i);
    u.C.insert(tpair{drv, i});
    u.C.insert(tpair{i, drv});
    u.V[drv].insert(drv);
    u.V[drv].insert(i);
  }
  // Clock net of all registers.
  tid clk_pi = ++port;
  u.PI.insert(clk_pi);
  u.GN[clk_pi] = "clk";
  for (tid el = 1; el <= nel; ++el) {
    if (cells[el].reg) {
      u.C.insert(tpair{clk_pi, cells[el].clk});
      u.V[clk_pi].insert(cells[el].clk);
    }
  }
  u.V[clk_pi].insert(clk_pi);
  tid out_po = ++port;
  u.PO.insert(out_po);
  u.GN[out_po] = "out";

  // Paths: random walks out -> in (wire) -> out (through the cell) ...
  for (long n = 0; n < npaths; ++n) {
    tid el = static_cast<tid>(1 + pick(static_cast<std::size_t>(nel)));
    tsequence seq{cells[el].out};
    long len = 2 + 2 * static_cast<long>(pick(static_cast<std::size_t>(maxpath / 2)));
    while (static_cast<long>(seq.size()) < len) {
      const auto& fo = fanout[seq.back()];
      if (fo.empty()) break;
      tid in = fo[pick(fo.size())];
      seq.push_back(in);
      if (static_cast<long>(seq.size()) >= len) break;
      tcell& next = cells[owner[in]];
      if (next.reg && owner[in] != el) break;
      seq.push_back(next.out);
    }
    if (seq.size() < 2) continue;
    tpair key{seq.front(), seq.back()};
    u.RO.insert({key, seq});
    u.DELTA.insert({key, static_cast<int>(seq.size() / 2)});
    if (pick(8) == 0) u.I.insert(key);
  }
  if (dense) {
    for (tid a = 1; a <= port; ++a) {
      for (tid b = 1; b <= port; ++b)
        u.DELTA.insert({tpair{a, b}, pick(5) == 0 ? kNoPath : static_cast<int>(pick(40))});
    }
  }
  terr e = u.WriteFormalUUA(out);
  if (e != ERR_OK) {
    std::cerr << "gen_model: " << GetErrStr(e) << "\n";
    return 2;
  }
  std::cerr << "gen_model: " << nel << " elements, " << u.R.size() << " registers, " << port << " ports, "
            << u.RO.size() << " paths, " << u.DELTA.size() << " distances\n";
  return 0;
}
