// Cutting: one new register per loop of the cut list, in a connection of the
// loop chosen at random, entered into the model's sets and wired in by the
// rewiring.  Identifiers are counted in 64 bits so that running out of them
// is seen instead of wrapping.
#include "loops/cutting.h"

#include <cstdint>
#include <optional>
#include <string>

#include "loops/clock_ports.h"
#include "loops/lookups.h"
#include "loops/rewire.h"
#include "model/zst_file.h"

namespace {

constexpr std::int64_t kMaxId = kNoPath;  // the greatest identifier

// The identifiers the next register gets.
struct tnewids {
  std::int64_t reg, port1, port2, port3;  // element; D, Q, CLK

  void advance() {
    reg += 1;
    port1 = port3 + 1;
    port2 = port1 + 1;
    port3 = port2 + 1;
  }
};

tnewids first_ids(const tuua& uua) {
  std::int64_t reg = uua.E.empty() ? 1 : std::int64_t{*uua.E.rbegin()} + 1;
  std::int64_t port = uua.P.empty() ? 1 : std::int64_t{*uua.P.rbegin()} + 1;
  return {reg, port, port + 1, port + 2};
}

// Whether the clock port that the new register will join lies on a node
// once port2 has moved, so that the clock needs no node of its own.  The
// rewiring chooses it after the register's ports are entered: the smallest
// port of CI, the new CLK port included, named as a clock, where a new port
// without a name yet is named D, Q or CLK.  Looked up here without entering
// any name.
bool clock_keeps_a_node(const tuua& uua, const tnewids& ids, tid port2) {
  const tid port3 = static_cast<tid>(ids.port3);
  auto is_clock = [&](tid p) {
    auto name = uua.GN.find(p);
    if (name != uua.GN.end()) return isclockname(name->second);
    return p == port3;  // the new CLK port; the new D and Q are no clocks
  };
  tid chosen = 0;
  bool port3_met = false;  // CI and the new CLK port, in ascending order
  for (tid p : uua.CI) {
    if (!port3_met && port3 <= p) {
      port3_met = true;
      if (is_clock(port3)) {
        chosen = port3;
        break;
      }
    }
    if (is_clock(p)) {
      chosen = p;
      break;
    }
  }
  if (chosen == 0 && !port3_met && is_clock(port3)) chosen = port3;
  return chosen != 0 && (chosen == port2 || GetNode(uua, chosen) != 0);
}

// Whether the register and the nodes of a cut get identifiers that fit: the
// moved port's new node always, and a node of the clock's own when the
// clock port lies on no node.
bool ids_fit(const tuua& uua, const tnewids& ids, tid port2) {
  if (ids.reg > kMaxId || ids.port3 > kMaxId) return false;
  std::int64_t node = uua.V.empty() ? 0 : uua.V.rbegin()->first;
  if (node <= kMaxId - 2) return true;
  return node == kMaxId - 1 && clock_keeps_a_node(uua, ids, port2);  // room for one node only
}

// The 0-based even index of the cut connection in a loop of n ports: one
// draw of `rnd` for every loop of at least 2 ports, none otherwise.  Long
// loops are never cut at their first or last connection.
std::optional<std::size_t> cut_index(std::size_t n, const trandom& rnd) {
  if (n < 2) return std::nullopt;
  std::size_t r = rnd();
  if (n > 5) return 2 * (r % ((n - 4) / 2)) + 2;
  return 2 * (r % (n / 2));
}

// Enters register `ids.reg` with its ports D, Q and CLK, its names, widths
// and transfer, printing each as it goes.  Names, widths and ports keep an
// existing entry.  A cut connection whose source has no width gives the data
// ports none.
void add_register(tuua& uua, const tnewids& ids, unsigned regadds, tid port1, std::ostream& out) {
  const tid reg = static_cast<tid>(ids.reg);
  const tid d = static_cast<tid>(ids.port1), q = static_cast<tid>(ids.port2), clk = static_cast<tid>(ids.port3);
  const std::string name = "Rx" + std::to_string(regadds);

  uua.E.insert(reg);
  out << "set E(" << reg;
  uua.R.insert(reg);
  out << "), set R(" << reg << "), ELN(";
  uua.ELN.insert({reg, name});
  out << name << "),ELT(";
  uua.ELT.insert({reg, "xdff"});
  out << "xdff),";
  out << "INP(" << d << "),";
  uua.INP.insert(d);
  out << "OUTP(" << q << "),";
  uua.OUTP.insert(q);
  out << "CI(" << clk << "),";
  uua.CI.insert(clk);
  out << "MI(" << d << ',' << q << "),";
  uua.MI.insert({tpair{d, q}, tmiel{tidstrpair{clk, "==^"}}});
  out << "GN(" << d << "-D," << q << "-Q," << clk << "-CLK),";
  uua.GN.insert({d, "D"});
  uua.GN.insert({q, "Q"});
  uua.GN.insert({clk, "CLK"});
  out << "WIDTH(";
  auto width = uua.WIDTH.find(port1);
  out << (width == uua.WIDTH.end() ? 0 : width->second) << "),";
  if (width != uua.WIDTH.end()) {
    std::int32_t w = width->second;
    uua.WIDTH.insert({d, w});
    uua.WIDTH.insert({q, w});
  }
  uua.WIDTH.insert({clk, 1});
  out << "PSI(" << reg << "),";
  uua.PSI.insert({reg, telset{d, q, clk}});
  out << "P(" << d << ',' << q << ',' << clk << "),";
  uua.P.insert(d);
  uua.P.insert(q);
  uua.P.insert(clk);
  out << "M(" << d << ',' << q << "),";
  uua.M.insert({d, q});
}

}  // namespace

tcutting::tcutting() = default;
tcutting::tcutting(std::unique_ptr<trewirer> rewirer) : rewirer_(std::move(rewirer)) {
  if (rewirer_) rewirer_->finish_connections();
}
tcutting::tcutting(tcutting&&) noexcept = default;
tcutting& tcutting::operator=(tcutting&&) noexcept = default;
tcutting::~tcutting() = default;

tro_source* tcutting::paths() { return rewirer_ ? &rewirer_->paths() : nullptr; }

void tcutting::finish() {
  if (rewirer_) rewirer_->finish_paths();
  rewirer_.reset();
}

void tcutting::drop() {
  if (rewirer_) rewirer_->drop_paths();
  rewirer_.reset();
}

void cut_loops(tuua& uua, const tro& loopscut, const trandom& rnd, std::ostream& out) {
  cut_loops_pending(uua, loopscut, rnd, out).finish();
}

tcutting cut_loops_pending(tuua& uua, const tro& loopscut, const trandom& rnd, std::ostream& out) {
  out << "Preparing new register and his ports... \n";
  // The connection of each loop is drawn first, in the order of the loops
  // (the draws do not depend on the cuts), so that the rewiring watches
  // only the ports that a cut can meet.
  std::vector<std::optional<std::size_t>> choice;
  std::vector<tid> ends;
  choice.reserve(loopscut.size());
  for (const auto& [key, seq] : loopscut) {
    choice.push_back(cut_index(seq.size(), rnd));
    if (choice.back()) {
      ends.push_back(seq[*choice.back()]);
      ends.push_back(seq[*choice.back() + 1]);
    }
  }
  tnewids ids = first_ids(uua);
  unsigned regadds = 0;
  std::unique_ptr<trewirer> rewirer;  // built at the first cut that is made
  std::size_t i = 0;
  for (const auto& [key, seq] : loopscut) {
    out << 'R' << ids.reg << '(' << ids.port1 << ',' << ids.port2 << ',' << ids.port3 << ")-";
    const std::optional<std::size_t> x = choice[i++];
    if (!x) {
      out << "connection error, cannot be break here!!\n";
      continue;
    }
    const tid port1 = seq[*x], port2 = seq[*x + 1];
    out << "Br.conn.(" << port1 << ',' << port2 << ") ";
    if (!uua.C.contains({port1, port2})) {
      out << "connection error, cannot be break here!!\n";
      continue;
    }
    if (!ids_fit(uua, ids, port2)) {
      out << "identifiers exhausted, cannot insert a register here!!\n";
      continue;
    }
    ++regadds;
    add_register(uua, ids, regadds, port1, out);
    const tcut cut{port1, port2, static_cast<tid>(ids.port1), static_cast<tid>(ids.port2), static_cast<tid>(ids.port3)};
    out << "C(" << port1 << ',' << cut.newport1 << ';' << port2 << ',' << cut.newport2 << "),";
    if (!rewirer) rewirer = std::make_unique<trewirer>(uua, ends);
    rewirer->rewire(cut, out);
    ids.advance();
    out << '\n';
  }
  return tcutting(std::move(rewirer));
}

// The name without a compression suffix ".zst" is cut at its first dot;
// a compressed name gives a compressed output.
std::string output_name(const std::string& nunit) {
  const bool zst = zst_name(nunit);
  const std::string plain = zst ? nunit.substr(0, nunit.size() - 4) : nunit;
  std::size_t file = plain.rfind('/');
  file = file == std::string::npos ? 0 : file + 1;
  return plain.substr(0, plain.find('.', file)) + (zst ? "_noloop.ufm.zst" : "_noloop.ufm");
}

int write_output(const tuua& uua, const std::string& nunit, std::ostream& out, tro_source* ro) {
  return write_model_file(uua, output_name(nunit), out, ro);
}

int write_model_file(const tuua& uua, const std::string& name, std::ostream& out, tro_source* ro) {
  out << "Writing file (" << name << ") ";
  terr code = uua.WriteFormalUUA(name, ro);
  if (code != ERR_OK) {
    out << GetErrStr(code) << "\n\n";
    return 2;
  }
  out << "done.\n";
  return 0;
}
