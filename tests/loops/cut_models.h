// Models, cut lists and random sources for the cutting tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "loops/cutting.h"
#include "model/uua.h"

namespace cutfx {

// A random source giving `values` in turn, then 0; counts its draws.
struct tdraws {
  std::vector<unsigned> values;
  std::shared_ptr<int> calls = std::make_shared<int>(0);

  trandom source() const {
    return [v = values, calls = calls]() {
      return *calls < static_cast<int>(v.size()) ? v[(*calls)++] : ((*calls)++, 0u);
    };
  }
};

// A reproducible random source over the whole unsigned range.
inline trandom seeded(unsigned seed) {
  auto gen = std::make_shared<std::mt19937>(seed);
  return [gen] { return static_cast<unsigned>((*gen)()); };
}

inline tro cutlist(std::initializer_list<tsequence> loops) {
  tro list;
  for (const tsequence& s : loops) list.insert({tpair{s.empty() ? 0 : s.front(), s.empty() ? 0 : s.back()}, s});
  return list;
}

// Transcript of the cutting.
inline std::string cut(tuua& u, const tro& list, const trandom& rnd) {
  std::ostringstream out;
  cut_loops(u, list, rnd, out);
  return out.str();
}

inline std::string text(const tuua& u) {
  std::ostringstream out;
  u.print_uua(out);
  return out.str();
}

// Ports 1..n of one element (1) that pass data along a chain 1 -> 2 -> ... -> n:
// C holds every (i, i+1).  Widths 8, no nodes, nothing else.
inline tuua chain(tid n) {
  tuua u;
  u.E.insert(1);
  for (tid p = 1; p <= n; ++p) {
    u.P.insert(p);
    u.PSI[1].insert(p);
    u.WIDTH[p] = 8;
    if (p < n) u.C.insert({p, p + 1});
  }
  return u;
}

// Options of the random models.
struct tshape {
  bool readable = false;  // every identifier, width and distance reads back
  // Where set: the number of ports, of paths and at most that many loops to
  // cut (busy ports, where many paths are copied at once).
  int ports = 0, paths = 0, loops = 0;
};

// A small random model with a cut list whose loops mostly follow C.  Unless
// readable, it has the faults a model built in memory may have: ports on
// paths beyond the greatest port of P (the new ports then meet them), a
// port on several nodes, node 0, empty paths, widths and distances of 0 or
// near the largest value, empty E or P.
inline void random_model(unsigned seed, tshape shape, tuua& u, tro& list) {
  std::mt19937 g(seed);
  auto pick = [&](int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); };
  auto chance = [&](int percent) { return pick(100) < percent; };
  const bool odd = !shape.readable;

  const tid nports = shape.ports > 0 ? shape.ports : 4 + pick(30);
  const tid base = odd && chance(5) ? kNoPath - 12 - nports : 0;  // identifiers near the top
  auto port = [&] { return base + 1 + pick(nports); };
  const tid ninp =
      odd && chance(40) ? nports - 1 - pick(std::min<tid>(nports - 1, 8)) : nports;  // the rest lie beyond P

  if (!(odd && chance(5))) {
    tid nel = 1 + pick(6);
    for (tid e = 1; e <= nel; ++e) {
      u.E.insert(base + e);
      u.ELN[base + e] = "e" + std::to_string(e);
      if (chance(40)) u.R.insert(base + e);
    }
  }
  if (!(odd && chance(5))) {
    for (tid p = 1; p <= ninp; ++p) {
      u.P.insert(base + p);
      if (!u.E.empty() && chance(70)) u.PSI[*u.E.begin() + pick(static_cast<int>(u.E.size()))].insert(base + p);
    }
  }
  static const char* const kNames[] = {"clk", "CLK", "Clock", "ck", "cK", "clocks", "D", "q", ""};
  for (tid p = 1; p <= nports; ++p) {
    tid q = base + p;
    if (chance(15)) u.CI.insert(q);
    if (chance(70)) u.GN[q] = kNames[pick(9)];
    if (chance(80)) u.WIDTH[q] = odd && chance(10) ? 0 : 1 + pick(32);
  }
  for (int i = pick(3 * nports); i > 0; --i) u.C.insert({port(), port()});
  for (int i = pick(2 * nports); i > 0; --i) u.I.insert({port(), port()});
  for (int i = pick(2 * nports); i > 0; --i) u.II.insert({port(), port()});
  for (const tpair& c : u.C) {  // paths back over a connection
    if (chance(20)) u.I.insert({c.s, c.f});
    if (chance(20)) u.II.insert({c.s, c.f});
  }
  for (int i = pick(nports); i > 0; --i) {
    tid key = odd && chance(5) ? 0 : (odd && chance(5) ? kNoPath - pick(3) : port());
    telset& net = u.V[key];
    for (int k = 1 + pick(4); k > 0; --k) net.insert(port());
  }
  // Paths: walks along C where it leads, random ports elsewhere.
  auto walk = [&](int len, int follow) {
    tsequence s;
    tid at = port();
    for (int k = 0; k < len; ++k) {
      s.push_back(at);
      auto next = u.C.lower_bound({at, 0});
      if (next != u.C.end() && next->f == at && chance(follow)) {
        for (int skip = pick(3); skip > 0 && std::next(next) != u.C.end() && std::next(next)->f == at; --skip) ++next;
        at = next->s;
      } else {
        at = port();
      }
    }
    return s;
  };
  for (int i = shape.paths > 0 ? shape.paths : pick(4 * nports); i > 0; --i) {
    tsequence s = walk(odd && chance(5) ? 0 : 1 + pick(8), 80);
    tpair key = s.empty() || chance(10) ? tpair{port(), port()} : tpair{s.front(), s.back()};
    u.RO.insert({key, s});
    if (chance(70)) {
      int kind = pick(10);
      std::int32_t d = kind == 0 ? kNoPath : (kind == 1 && odd ? kNoPath - 1 : pick(10));
      u.DELTA[key] = d;
    }
  }
  for (int i = pick(6); i > 0; --i) u.DELTA[{port(), port()}] = pick(5);
  for (int i = shape.loops > 0 ? 1 + pick(shape.loops) : pick(12); i > 0; --i) {
    tsequence s = walk(odd && chance(10) ? pick(2) : 2 + pick(9), 97);
    if (!s.empty() && chance(10)) list.insert({tpair{s.front(), s.back()}, s});  // a loop found twice
    list.insert({s.empty() ? tpair{port(), port()} : tpair{s.front(), s.back()}, s});
  }
}

}  // namespace cutfx
