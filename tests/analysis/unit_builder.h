// Small hand-built analysis models: element types, elements with named
// ports, and paths entered in RO with their pair in I or II.
#pragma once

#include <initializer_list>
#include <string>

#include "analysis/ruua.h"

namespace unitfx {

struct tport {
  tid id;
  const char* name;
};

// Element type `type`: a register for kind 'T', an inverter for 'I'.
inline void describe(truua& u, const std::string& type, char kind, std::initializer_list<tms> transfers) {
  tels& d = u.vhc[type];
  d.isreg = kind == 'T';
  d.isinv = kind == 'I';
  d.msv.assign(transfers.begin(), transfers.end());
}

// Element `e` of `type` with its data inputs, data outputs and control ports
// (CI); a register when the type is described as one.
inline void element(truua& u, tid e, const std::string& type, std::initializer_list<tport> in,
                    std::initializer_list<tport> out, std::initializer_list<tport> ctrl = {}) {
  u.E.insert(e);
  u.ELT[e] = type;
  if (auto d = u.vhc.find(type); d != u.vhc.end() && d->second.isreg) u.R.insert(e);
  telset& ports = u.PSI[e];
  auto add = [&](const tport& p, telset& group) {
    group.insert(p.id);
    u.P.insert(p.id);
    ports.insert(p.id);
    u.IPSI[p.id] = e;
    u.GN[p.id] = p.name;
  };
  for (const tport& p : in) add(p, u.INP);
  for (const tport& p : out) add(p, u.OUTP);
  for (const tport& p : ctrl) add(p, u.CI);
}

// A primary input or output of the unit.
inline void primary_input(truua& u, tid p, const char* name) {
  u.PI.insert(p);
  u.GN[p] = name;
}
inline void primary_output(truua& u, tid p, const char* name) {
  u.PO.insert(p);
  u.GN[p] = name;
}

// A path stored in RO under its first and last port, the pair in I
// (non-inverting) or II (inverting).
inline void path(truua& u, const tsequence& seq) {
  u.RO.insert({tpair{seq.front(), seq.back()}, seq});
  u.I.insert(tpair{seq.front(), seq.back()});
}
inline void inverting_path(truua& u, const tsequence& seq) {
  u.RO.insert({tpair{seq.front(), seq.back()}, seq});
  u.II.insert(tpair{seq.front(), seq.back()});
}

// The common element types: registers clocked on the rising and the falling
// edge, a multiplexer selected by level, an enabled buffer and an inverter.
inline void common_types(truua& u) {
  describe(u, "DFF", 'T', {{"D", "Q", {{"CLK", "==^"}}}});
  describe(u, "DFFN", 'T', {{"D", "Q", {{"CLK", "==v"}}}});
  describe(u, "MUX", 'C', {{"A", "Y", {{"S", "0"}}}, {"B", "Y", {{"S", "1"}}}});
  describe(u, "BUF", 'C', {{"A", "Y", {{"EN", "=1"}}}});
  describe(u, "INV", 'I', {{"A", "Y", {{"EN", "=1"}}}});
}

// Registers 1 (D 1, Q 2), 2 (D 4, Q 5), 3 (D 7, Q 8), 5 (Q 20 only) and
// 6 (D 30 only), multiplexer 4 (A 10, B 11, S 12, Y 13), primary input 100
// and output 200.  The select S starts no transfer, Y ends two.
inline void test_register_unit(truua& u) {
  common_types(u);
  element(u, 1, "DFF", {{1, "D"}}, {{2, "Q"}}, {{3, "CLK"}});
  element(u, 2, "DFF", {{4, "D"}}, {{5, "Q"}}, {{6, "CLK"}});
  element(u, 3, "DFF", {{7, "D"}}, {{8, "Q"}}, {{9, "CLK"}});
  element(u, 4, "MUX", {{10, "A"}, {11, "B"}, {12, "S"}}, {{13, "Y"}});
  element(u, 5, "DFF", {}, {{20, "Q"}});
  element(u, 6, "DFF", {{30, "D"}}, {});
  u.M = {{1, 2}, {4, 5}, {7, 8}, {10, 13}, {11, 13}};
  primary_input(u, 100, "in");
  primary_output(u, 200, "out");
}

// Registers 1 (D 1, Q 2, CLK 3) and 2 (D 4, Q 5, CLK 6) clocked on the
// rising edge, multiplexer 3 (A 7, B 8, S 9, Y 10), primary ports 100, 200.
inline void two_register_unit(truua& u) {
  common_types(u);
  element(u, 1, "DFF", {{1, "D"}}, {{2, "Q"}}, {{3, "CLK"}});
  element(u, 2, "DFF", {{4, "D"}}, {{5, "Q"}}, {{6, "CLK"}});
  element(u, 3, "MUX", {{7, "A"}, {8, "B"}, {9, "S"}}, {{10, "Y"}});
  u.M = {{1, 2}, {4, 5}, {7, 10}, {8, 10}};
  primary_input(u, 100, "in");
  primary_output(u, 200, "out");
}

// Multiplexer 5 (A 10, B 11, S 12, Y 13 and a second A, 15) whose type has
// two transfers from A to Y; port 8 named B belongs to element 6.
inline void two_transfer_mux_unit(truua& u) {
  describe(u, "MUX", 'C',
           {{"A", "Y", {{"S", "0"}}}, {"B", "Y", {{"S", "1"}}}, {"A", "Y", {{"S", "=B"}, {"EN", "==^"}}}});
  describe(u, "ODD", 'C', {{"P", "Y", {{"X", "=1"}}}});
  element(u, 5, "MUX", {{10, "A"}, {11, "B"}, {12, "S"}, {15, "A"}}, {{13, "Y"}});
  element(u, 6, "ODD", {{8, "B"}}, {{40, "Y"}});
}

}  // namespace unitfx
