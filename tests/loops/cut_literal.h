// The cutting and the rewiring written as the plain walks over the whole
// model that define them: every step walks all of C, I, II, V, CI or RO.
// Far too slow for real models; the tests compare the indexed cutting with it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "loops/lookups.h"
#include "loops/run.h"
#include "model/uua.h"

namespace literal {

// Cuts each loop of a list by picking one connection port1 to port2 at random and placing a new
// register with ports np1, np2 and np3 on it, changing the model directly and writing a transcript
// along the way. cut_loops refuses a connection before the model changes if C lacks it or
// identifiers run out; otherwise it enters the register and its ports, and rewire then updates the
// relations, nodes and paths. Later loops see the model as earlier cuts left it. Adding one to a
// kNoPath distance leaves it unchanged.
inline std::int32_t plus1(std::int32_t d) { return d == kNoPath ? d : d + 1; }

// Ignores the case of ASCII letters but compares the whole name: "Clock" matches, "clocks" and ""
// do not.
inline bool clockname(const std::string& name) {
  std::string low;
  for (char c : name) low += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return low == "ck" || low == "clk" || low == "clock";
}

inline void rewire(tuua& u, tid port1, tid port2, tid np1, tid np2, tid np3, std::ostream& out) {
  // Step 1: C.
  const tpairset snapshot = u.C;
  // Walking the copy keeps p valid while C loses and gains pairs, and the added pairs are not
  // walked themselves.
  for (const tpair& p : snapshot) {
    if (p.f == port2) u.C.erase(p);
    if (p.s == port2) u.C.erase(p);
    if (p.f == port1) u.C.insert({np1, p.s});
    if (p.s == port1) u.C.insert({p.f, np1});
  }
  u.C.insert({np1, np1});
  u.C.insert({np2, np2});
  u.C.insert({port1, np1});
  u.C.insert({port2, np2});
  u.C.insert({np2, port2});
  u.C.insert({np1, port1});

  // Steps 2 and 3: every pair, those added included: walks over the whole
  // relation until one adds nothing.
  auto derive = [&](tpairset& rel) {
    // One walk is not enough. With port1 = 3, port2 = 4, np1 = 10 and np2 = 11, the pair (4,3)
    // first gives (10,3), (11,3), (4,10) and (4,11); only the second walk derives (10,10) up to
    // (11,11) from those.
    for (bool added = true; added;) {
      added = false;
      const tpairset now = rel;
      for (const tpair& x : now) {
        if (x.f == port2) {
          added |= rel.insert({np1, x.s}).second;
          added |= rel.insert({np2, x.s}).second;
        }
        if (x.s == port1) {
          added |= rel.insert({x.f, np1}).second;
          added |= rel.insert({x.f, np2}).second;
        }
      }
    }
  };
  out << "I(";
  derive(u.I);
  u.I.insert({np1, np1});
  u.I.insert({np2, np2});
  out << "),";
  out << "II(";
  derive(u.II);
  out << "),";

  // Step 4: V.
  out << "V(";
  // Node 0 stands for no node. Otherwise np1 takes the place of port2 there, and port2 moves to a
  // new node with np2.
  tid pomnode = GetNode(u, port2);
  out << pomnode << ",";
  if (pomnode != 0) {
    u.V[pomnode].erase(port2);
    u.V[pomnode].insert(np1);
  }
  tid newnode = u.V.empty() ? 1 : u.V.rbegin()->first + 1;
  u.V.insert({newnode, telset{port2, np2}});
  out << newnode << "),";

  // Step 5: clock.
  out << "C/V-clk(";
  tid pomport = 0;
  for (tid p : u.CI) {
    // The first match in CI order wins. Indexing GN gives an unnamed port met on the way an empty
    // name entry.
    if (clockname(u.GN[p])) {
      pomport = p;
      break;
    }
  }
  pomnode = GetNode(u, pomport);
  if (pomnode == 0) {
    pomnode = u.V.empty() ? 1 : u.V.rbegin()->first + 1;
    u.V.insert({pomnode, telset{np3}});
  } else {
    u.V[pomnode].insert(np3);
  }
  for (tid q : u.V[pomnode]) {
    u.C.insert({np3, q});
    u.C.insert({q, np3});
  }
  u.C.insert({np3, np3});
  out << "),";

  // Step 6: RO and DELTA.
  out << "RO/DELTA(";
  // Erased before the copy below is taken, so this path is not extended to the new ports.
  u.RO.erase(tpair{port2, port1});
  const std::vector<std::pair<tpair, tsequence>> existing(u.RO.begin(), u.RO.end());
  for (const auto& [k, seq] : existing) {
    if (k.f == port2) {
      // A copy passing through both np1 and np2 has a distance one greater; a copy with only one
      // of them keeps it. Path [4,7] gives [10,11,4,7] with plus one and [11,4,7] unchanged.
      tsequence s1{np1, np2};
      s1.insert(s1.end(), seq.begin(), seq.end());
      u.RO.insert({tpair{np1, k.s}, s1});
      if (u.DELTA.contains(k)) u.DELTA.insert({tpair{np1, k.s}, plus1(u.DELTA[k])});
      tsequence s2{np2};
      s2.insert(s2.end(), seq.begin(), seq.end());
      u.RO.insert({tpair{np2, k.s}, s2});
      if (u.DELTA.contains(k)) u.DELTA.insert({tpair{np2, k.s}, u.DELTA[k]});
    }
    if (k.s == port1) {
      tsequence s1 = seq;
      s1.push_back(np1);
      u.RO.insert({tpair{k.f, np1}, s1});
      if (u.DELTA.contains(k)) u.DELTA.insert({tpair{k.f, np1}, u.DELTA[k]});
      tsequence s2 = seq;
      s2.push_back(np1);
      s2.push_back(np2);
      u.RO.insert({tpair{k.f, np2}, s2});
      if (u.DELTA.contains(k)) u.DELTA.insert({tpair{k.f, np2}, plus1(u.DELTA[k])});
    }
  }
  tro rebuilt;  // the paths' sequences do not change in place
  for (const auto& [k, seq] : u.RO) {
    tsequence grown;
    bool changed = false;
    for (std::size_t i = 0; i < seq.size(); ++i) {
      // A port2 already preceded by np2 belongs to a copy extended above and must not grow again.
      // [3,4,7] becomes [3,10,11,4,7], while [11,4,7] stays.
      if (seq[i] == port2 && (i == 0 || seq[i - 1] != np2)) {
        grown.push_back(np1);
        grown.push_back(np2);
        changed = true;
      }
      grown.push_back(seq[i]);
    }
    // Once per changed sequence, however often port2 occurs in it.
    if (changed && u.DELTA.contains(k)) u.DELTA[k] = plus1(u.DELTA[k]);
    rebuilt.insert(k, changed ? grown : seq);
  }
  u.RO = std::move(rebuilt);
  u.RO.insert({tpair{np1, port1}, tsequence{np1, port1}});
  u.RO.insert({tpair{np2, port2}, tsequence{np1, port1, np2, port2}});
  out << "),";
}

inline void cut_loops(tuua& u, const tro& loopscut, const trandom& rnd, std::ostream& out) {
  out << "Preparing new register and his ports... "
      << "\n";
  // Counted in 64 bits so that stepping past the greatest identifier cannot overflow before the
  // range check.
  std::int64_t newregister = u.E.empty() ? 1 : std::int64_t{*u.E.rbegin()} + 1;
  std::int64_t newport1 = u.P.empty() ? 1 : std::int64_t{*u.P.rbegin()} + 1;
  std::int64_t newport2 = newport1 + 1;
  std::int64_t newport3 = newport2 + 1;
  unsigned regadds = 0;
  for (const auto& [key, seq] : loopscut) {
    out << "R" << newregister << "(" << newport1 << "," << newport2 << "," << newport3 << ")-";
    std::size_t n = seq.size();
    if (n < 2) {
      out << "connection error, cannot be break here!!"
          << "\n";
      continue;
    }
    std::size_t x;
    // Longer loops keep their first two and last two ports out of the choice: for n = 8, x is 2 or
    // 4. Shorter ones may break at the start: for n = 5, x is 0 or 2. Either way one number is
    // drawn, even if the cut is then refused.
    if (n > 5) {
      std::size_t k = (n - 4) / 2;
      x = 2 * (rnd() % k) + 2;
    } else {
      std::size_t k = n / 2;
      x = 2 * (rnd() % k);
    }
    tid port1 = seq[x], port2 = seq[x + 1];
    out << "Br.conn.(" << port1 << "," << port2 << ") ";
    // An earlier cut may have removed this connection from C, since the listed sequences are not
    // updated.
    if (!u.C.contains(tpair{port1, port2})) {
      out << "connection error, cannot be break here!!"
          << "\n";
      continue;
    }
    // The new node of step 4, and one for the clock when its port lies on
    // no node, must fit.
    std::int64_t maxnode = u.V.empty() ? 0 : u.V.rbegin()->first;
    // The clock is chosen once the new ports are named (D, Q and CLK, where
    // they have no name yet).
    tid clockport = 0;
    // Works out on a copy which clock step 5 will find, so a refusal leaves CI and GN untouched.
    telset ci = u.CI;
    ci.insert(static_cast<tid>(newport3));
    for (tid p : ci) {
      std::string name = u.GN.contains(p) ? u.GN.at(p)
                         : p == newport1  ? "D"
                         : p == newport2  ? "Q"
                         : p == newport3  ? "CLK"
                                          : "";
      if (clockname(name)) {
        clockport = p;
        break;
      }
    }
    // port2 counts as lying on a node even if it has none yet, because step 4 gives it one before
    // the clock is looked up.
    const bool on_node = clockport != 0 && (clockport == port2 || GetNode(u, clockport) != 0);
    const int nodes_needed = on_node ? 1 : 2;
    // A refused loop uses up no identifiers; the next one tries the same numbers.
    if (newregister > kNoPath || newport3 > kNoPath || maxnode > kNoPath - nodes_needed) {
      out << "identifiers exhausted, cannot insert a register here!!"
          << "\n";
      continue;
    }
    regadds++;
    const tid reg = static_cast<tid>(newregister);
    const tid np1 = static_cast<tid>(newport1), np2 = static_cast<tid>(newport2), np3 = static_cast<tid>(newport3);
    const std::string name = "Rx" + std::to_string(regadds);
    u.E.insert(reg);
    out << "set E(" << reg;
    u.R.insert(reg);
    out << "), set R(" << reg << "), ELN(";
    u.ELN.insert({reg, name});
    out << name << "),";
    out << "ELT(";
    u.ELT.insert({reg, "xdff"});
    out << "xdff"
        << "),";
    out << "INP(" << np1 << "),";
    u.INP.insert(np1);
    out << "OUTP(" << np2 << "),";
    u.OUTP.insert(np2);
    out << "CI(" << np3 << "),";
    u.CI.insert(np3);
    out << "MI(" << np1 << "," << np2 << "),";
    tmiel clk;
    clk.insert(tidstrpair{np3, "==^"});
    u.MI.insert({tpair{np1, np2}, clk});
    out << "GN(" << np1 << "-D," << np2 << "-Q," << np3 << "-CLK),";
    // An insert keeps a name the port already has, which is why the clock search above prefers
    // existing names.
    u.GN.insert({np1, "D"});
    u.GN.insert({np2, "Q"});
    u.GN.insert({np3, "CLK"});
    out << "WIDTH(";
    // Without a width for port1 the transcript shows 0, but np1 and np2 get no WIDTH entry.
    bool haswidth = u.WIDTH.contains(port1);
    std::int32_t cutwidth = haswidth ? u.WIDTH[port1] : 0;
    out << cutwidth << "),";
    if (haswidth) {
      u.WIDTH.insert({np1, cutwidth});
      u.WIDTH.insert({np2, cutwidth});
    }
    u.WIDTH.insert({np3, 1});
    out << "PSI(" << reg << "),";
    u.PSI.insert({reg, telset{np1, np2, np3}});
    out << "P(" << np1 << "," << np2 << "," << np3 << "),";
    u.P.insert(np1);
    u.P.insert(np2);
    u.P.insert(np3);
    out << "M(" << np1 << "," << np2 << "),";
    u.M.insert({np1, np2});
    out << "C(" << port1 << "," << np1 << ";" << port2 << "," << np2 << "),";
    // Must follow the CI and GN entries: step 5 can then fall back on np3 itself when no other
    // clock exists.
    rewire(u, port1, port2, np1, np2, np3, out);
    newregister = newregister + 1;
    // Continues from the old newport3: after 10, 11, 12 come 13, 14, 15.
    newport1 = newport3 + 1;
    newport2 = newport1 + 1;
    newport3 = newport2 + 1;
    out << "\n";
  }
}

}  // namespace literal
