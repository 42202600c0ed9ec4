// Circuits with more unit ports of one direction than a record holds: the
// ports grouped, the wiring kept, the analysis and the scan choice run.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "commands/fewest_scan.h"
#include "commands/pipeline.h"
#include "frontend/bench_reader.h"
#include "frontend/port_groups.h"
#include "frontend_fixture.h"
#include "graph/register_graph.h"

namespace {

using frontend_test::scratch;

// A random sequential .bench circuit: inputs d[0] ... d[99] (one bus) and
// i0 ... i199; `registers` flip-flops; outputs o0 ... o<outputs - 1>, each
// one a register or a gate; gates of one to three inputs drawn from the
// signals defined before them, so that every loop runs through a register.
struct twide_bench {
  std::string text;
  std::vector<std::string> inputs, outputs, registers;
  std::map<std::string, std::vector<std::string>> fanin;  // signal -> the signals its gate reads
  std::map<std::string, std::string> d_of;                // register -> the signal at its D
};

twide_bench wide_bench(int outputs, int registers, unsigned seed) {
  twide_bench b;
  std::mt19937 rng(seed);
  std::ostringstream t;
  for (int k = 0; k < 100; ++k) b.inputs.push_back("d[" + std::to_string(k) + "]");
  for (int k = 0; k < 200; ++k) b.inputs.push_back("i" + std::to_string(k));
  for (int k = 0; k < registers; ++k) b.registers.push_back("q" + std::to_string(k));
  for (const auto& s : b.inputs) t << "INPUT(" << s << ")\n";
  std::vector<std::string> defined = b.inputs;
  defined.insert(defined.end(), b.registers.begin(), b.registers.end());
  auto pick = [&] { return defined[rng() % defined.size()]; };
  const char* types[] = {"AND", "OR", "NAND", "NOR", "XOR", "NOT"};
  std::vector<std::string> gates;
  for (int k = 0; k < 4 * registers + outputs; ++k) {
    const std::string out = "g" + std::to_string(k);
    const char* type = types[rng() % 6];
    const std::size_t n = std::string(type) == "NOT" ? 1 : 2 + rng() % 2;
    std::vector<std::string> in;
    for (std::size_t i = 0; i < n; ++i) in.push_back(pick());
    t << out << " = " << type << "(";
    for (std::size_t i = 0; i < n; ++i) t << (i ? ", " : "") << in[i];
    t << ")\n";
    b.fanin[out] = in;
    defined.push_back(out);
    gates.push_back(out);
  }
  for (const auto& q : b.registers) {
    // Mostly late gates, so that registers feed registers.
    b.d_of[q] = gates[gates.size() - 1 - rng() % (gates.size() / 2)];
    t << q << " = DFF(" << b.d_of[q] << ")\n";
  }
  for (int k = 0; k < outputs; ++k) {
    const std::string o = "o" + std::to_string(k);
    const std::string& from = k % 5 == 0 ? b.registers[rng() % b.registers.size()] : gates[rng() % gates.size()];
    t << o << " = BUFF(" << from << ")\nOUTPUT(" << o << ")\n";
    b.fanin[o] = {from};
    b.outputs.push_back(o);
  }
  b.text = t.str();
  return b;
}

// From the netlist: the unit inputs and registers each register's D depends
// on, and the registers each unit output depends on, through gates only.
struct trelation {
  std::set<std::pair<std::string, std::string>> to_register;  // (input or register, register)
  std::set<std::pair<std::string, std::string>> to_output;    // (register, output)
};

trelation netlist_relation(const twide_bench& b) {
  std::map<std::string, std::set<std::string>> memo;  // signal -> the inputs and registers it depends on
  std::set<std::string> starts(b.inputs.begin(), b.inputs.end());
  starts.insert(b.registers.begin(), b.registers.end());
  std::function<const std::set<std::string>&(const std::string&)> deps =
      [&](const std::string& s) -> const std::set<std::string>& {
    if (auto m = memo.find(s); m != memo.end()) return m->second;
    std::set<std::string> r;
    if (starts.count(s)) {
      r.insert(s);
    } else {
      for (const auto& x : b.fanin.at(s)) {
        const auto& d = deps(x);
        r.insert(d.begin(), d.end());
      }
    }
    return memo[s] = r;
  };
  trelation rel;
  for (const auto& [q, d] : b.d_of) {
    for (const auto& x : deps(d)) rel.to_register.emplace(x, q);
  }
  for (const auto& o : b.outputs) {
    for (const auto& x : deps(o)) {
      if (b.d_of.count(x)) rel.to_output.emplace(x, o);
    }
  }
  return rel;
}

// The same from the model that the database loads to: wires of C from a
// unit input or element output to what it drives, transfers of M through
// every element but the registers.  Unit ports by name, registers by
// element name.
trelation model_relation(const tuua& u) {
  std::map<tid, tid> owner;
  for (const auto& [e, ports] : u.PSI) {
    for (tid p : ports) owner[p] = e;
  }
  std::map<tid, std::vector<tid>> next;
  for (const tpair& c : u.C) {
    for (auto [a, b] : {std::pair{c.f, c.s}, std::pair{c.s, c.f}}) {
      const bool source = u.PI.contains(a) || (u.OUTP.contains(a) && !u.INP.contains(a));
      const bool sink = u.PO.contains(b) || (u.INP.contains(b) && !u.CI.contains(b));
      if (a != b && source && sink) next[a].push_back(b);
    }
  }
  for (const tpair& m : u.M) {
    if (!u.R.contains(owner[m.f])) next[m.f].push_back(m.s);
  }
  auto reach = [&](tid from, const std::string& name, trelation& rel) {
    std::set<tid> seen{from};
    std::vector<tid> todo{from};
    while (!todo.empty()) {
      tid p = todo.back();
      todo.pop_back();
      if (u.PO.contains(p) && !u.PI.contains(from)) rel.to_output.emplace(name, u.GN.at(p));
      if (auto o = owner.find(p); o != owner.end() && p != from && u.R.contains(o->second)) {
        rel.to_register.emplace(name, u.ELN.at(o->second));
        continue;
      }
      for (tid n : next[p]) {
        if (seen.insert(n).second) todo.push_back(n);
      }
    }
  };
  trelation rel;
  for (tid p : u.PI) reach(p, u.GN.at(p), rel);
  for (tid r : u.R) {
    for (tid p : u.PSI.at(r)) {
      if (u.OUTP.contains(p)) reach(p, u.ELN.at(r), rel);
    }
  }
  return rel;
}

// The bus d[...] is one input d; the outputs past the 254th are carried by
// $out1 (254 outputs and one group: 255 ports).
std::string port_of(const std::string& name) {
  if (name.rfind("d[", 0) == 0) return "d";
  if (name[0] == 'o' && std::stoi(name.substr(1)) >= 254) return "$out1";
  return name;
}

TEST(WidePorts, BenchCircuitKeepsEveryPathBetweenPortsAndRegisters) {
  const twide_bench b = wide_bench(320, 24, 7);
  const std::string bench = scratch("wide.bench");
  std::ofstream(bench) << b.text;
  timport_options imp;
  imp.design = bench;
  imp.prefix = scratch("wide");
  std::ostringstream out, err;
  ASSERT_EQ(import_design(imp, out, err), ERR_OK) << err.str();
  EXPECT_NE(out.str().find("mapped: 166 unit ports grouped into 2 ports, "), std::string::npos) << out.str();

  truua u;
  ASSERT_EQ(load_unit(imp.prefix, u, err), ERR_OK) << err.str();
  std::set<std::string> in_names, out_names;
  for (tid p : u.PI) in_names.insert(u.GN.at(p));
  for (tid p : u.PO) out_names.insert(u.GN.at(p));
  EXPECT_EQ(in_names.size(), 202u);  // d, i0 ... i199 and the clock
  EXPECT_TRUE(in_names.count("d"));
  EXPECT_EQ(out_names.size(), 255u);
  EXPECT_TRUE(out_names.count("$out1") && out_names.count("o253") && !out_names.count("o254"));

  // Mapped through the grouping, the netlist's relation is the model's.
  const trelation want = netlist_relation(b);
  trelation mapped;
  for (const auto& [x, q] : want.to_register) mapped.to_register.emplace(port_of(x), q);
  for (const auto& [q, o] : want.to_output) mapped.to_output.emplace(q, port_of(o));
  const trelation got = model_relation(u);
  EXPECT_EQ(got.to_register, mapped.to_register);
  EXPECT_EQ(got.to_output, mapped.to_output);
  EXPECT_GT(mapped.to_output.size(), 24u);

  // The register graph holds exactly the register-to-register pairs, and
  // the scan choice leaves no cycle among them.
  tfewest_scan s = fewest_scan(u, true, 0);
  std::set<std::pair<std::string, std::string>> edges, expected;
  for (auto [f, t] : s.graph.edges) {
    edges.emplace(u.ELN.at(s.graph.registers[f]), u.ELN.at(s.graph.registers[t]));
  }
  for (const auto& [x, q] : want.to_register) {
    if (b.d_of.count(x)) expected.emplace(x, q);
  }
  EXPECT_EQ(edges, expected);
  EXPECT_TRUE(s.fvs.optimal());
  std::set<std::string> scanned;
  for (tid r : s.chosen) scanned.insert(u.ELN.at(r));
  std::map<std::string, std::vector<std::string>> succ;
  for (const auto& [f, t] : expected) {
    if (f != t && !scanned.count(f) && !scanned.count(t)) succ[f].push_back(t);
  }
  std::map<std::string, int> state;  // 1 on the stack, 2 done
  std::function<bool(const std::string&)> cyclic = [&](const std::string& v) {
    state[v] = 1;
    for (const auto& w : succ[v]) {
      if (state[w] == 1 || (state[w] == 0 && cyclic(w))) return true;
    }
    state[v] = 2;
    return false;
  };
  for (const auto& q : b.registers) EXPECT_FALSE(state[q] == 0 && cyclic(q)) << q;

  // The analysis runs on the grouped unit.
  truua a;
  tanalyse_options opt;
  opt.prefix = imp.prefix;
  opt.output = imp.prefix + ".ufm";
  std::ostringstream aout, aerr;
  ASSERT_EQ(run_analyse(a, opt, aout, aerr), ERR_OK) << aout.str() << aerr.str();
  EXPECT_EQ(a.R.size(), 24u);
}

// A Yosys JSON netlist of one module: 300 one-bit inputs a0 ... a299, a
// $reduce_or of all of them driving z, and 300 outputs y[0] ... y[299],
// each the $not of one input; `extra` cells more.
std::string wide_json(const std::string& extra = "") {
  std::ostringstream t;
  t << "{\"modules\": {\"wide\": {\"attributes\": {\"top\": 1}, \"ports\": {";
  for (int k = 0; k < 300; ++k) t << "\"a" << k << "\": {\"direction\": \"input\", \"bits\": [" << 2 + k << "]}, ";
  for (int k = 0; k < 300; ++k) {
    t << "\"y[" << k << "]\": {\"direction\": \"output\", \"bits\": [" << 1000 + k << "]}, ";
  }
  t << "\"z\": {\"direction\": \"output\", \"bits\": [900]}}, \"cells\": {";
  t << "\"any\": {\"type\": \"$reduce_or\", \"port_directions\": {\"A\": \"input\", \"Y\": \"output\"}, "
       "\"connections\": {\"A\": [";
  for (int k = 0; k < 300; ++k) t << (k ? ", " : "") << 2 + k;
  t << "], \"Y\": [900]}}";
  for (int k = 0; k < 300; ++k) {
    t << ", \"n" << k << "\": {\"type\": \"$not\", \"port_directions\": {\"A\": \"input\", \"Y\": \"output\"}, "
      << "\"connections\": {\"A\": [" << 2 + k << "], \"Y\": [" << 1000 + k << "]}}";
  }
  t << extra << "}, \"netnames\": {}}}}";
  return t.str();
}

// The inputs are packed (254 and $in1), the outputs y[...] are one bus
// whose 300 drivers need a tree of joins; the 300-bit $reduce_or is one
// element of two ports.  Every input still reaches its y through its $not.
TEST(WidePorts, JsonModuleGroupsItsPortsAndAWideCellImports) {
  const std::string json = scratch("wide.json");
  std::ofstream(json) << wide_json();
  timport_options imp;
  imp.design = json;
  imp.prefix = scratch("wide_json");
  std::ostringstream out, err;
  ASSERT_EQ(import_design(imp, out, err), ERR_OK) << err.str();
  truua u;
  ASSERT_EQ(load_unit(imp.prefix, u, err), ERR_OK) << err.str();
  std::map<std::string, tid> port;
  for (const telset* s : {&u.PI, &u.PO}) {
    for (tid p : *s) port[u.GN.at(p)] = p;
  }
  EXPECT_EQ(u.PI.size(), 255u);
  EXPECT_EQ(u.PO.size(), 2u);
  ASSERT_TRUE(port.count("$in1") && port.count("a253") && port.count("y") && port.count("z"));
  EXPECT_EQ(u.WIDTH.at(port["$in1"]), 46);
  EXPECT_EQ(u.WIDTH.at(port["y"]), 255);  // 300 bits, stored clipped
  std::size_t reduce = 0;
  for (tid e : u.E) reduce += u.ELT.at(e) == "$reduce_or" ? u.PSI.at(e).size() : 0;
  EXPECT_EQ(reduce, 2u);

  // Every unit input reaches y (through its $not and the joins) and
  // nothing else: the $reduce_or passes no data.
  std::map<tid, std::vector<tid>> next;  // wires forward, then transfers
  for (const tpair& c : u.C) {
    for (auto [f, t] : {std::pair{c.f, c.s}, std::pair{c.s, c.f}}) {
      const bool forward = u.PI.contains(f) || u.OUTP.contains(f);
      if (f != t && forward && (u.INP.contains(t) || u.PO.contains(t))) next[f].push_back(t);
    }
  }
  for (const tpair& m : u.M) next[m.f].push_back(m.s);
  for (tid pi : u.PI) {
    std::set<tid> seen{pi};
    std::vector<tid> todo{pi};
    std::set<std::string> outputs;
    while (!todo.empty()) {
      tid p = todo.back();
      todo.pop_back();
      if (u.PO.contains(p)) outputs.insert(u.GN.at(p));
      for (tid n : next[p]) {
        if (seen.insert(n).second) todo.push_back(n);
      }
    }
    EXPECT_EQ(outputs, std::set<std::string>{"y"}) << u.GN.at(pi);
  }
}

// A cell of more than 255 ports of one direction has no record: refused,
// with the cell, its type and the count.
TEST(WidePorts, CellOfTooManyPortsIsRefused) {
  std::string ports = "\"Y\": \"output\"", conns = "\"Y\": [901]";
  for (int k = 0; k < 300; ++k) {
    ports += ", \"I" + std::to_string(k) + "\": \"input\"";
    conns += ", \"I" + std::to_string(k) + "\": [" + std::to_string(2 + k) + "]";
  }
  tnetlist nl;
  std::string why;
  EXPECT_EQ(netlist_from_json(wide_json(", \"big\": {\"type\": \"$lut\", \"port_directions\": {" + ports +
                                        "}, \"connections\": {" + conns + "}}"),
                              "", nl, why),
            ERR_FORMAT);
  EXPECT_EQ(why,
            "cell big of type $lut has 300 input ports; a record holds at most 255 of one direction (a port may "
            "be as wide as it needs)");
}

// The grouping on its own: which ports form a group, in which order, under
// which names, and how many stay apart.
TEST(WidePorts, GroupingRules) {
  struct tcase {
    const char* what;
    std::vector<std::string> outputs;
    std::vector<std::string> want;  // the ports after grouping, "name:width"
  };
  auto many = [](const std::string& stem, int n, int from = 0) {
    std::vector<std::string> v;
    for (int k = from; k < from + n; ++k) v.push_back(stem + std::to_string(k));
    return v;
  };
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  auto singles = [](const std::vector<std::string>& names) {
    std::vector<std::string> v;
    for (const auto& n : names) v.push_back(n + ":1");
    return v;
  };
  const std::vector<std::string> bus = [&] {
    std::vector<std::string> v;
    for (int k = 0; k < 100; ++k) v.push_back("x[" + std::to_string(99 - k) + "]");  // highest first
    return v;
  }();
  const tcase cases[] = {
      {"within the limit nothing changes", join(many("o", 155), bus), {}},
      {"a bus in the place of its first member", join(many("o", 200), bus), join(singles(many("o", 200)), {"x:100"})},
      {"the fewest last ports packed", many("o", 320), join(singles(many("o", 254)), {"$out1:66"})},
      {"several packs, a name in use skipped", join(many("o", 599), {"$out1"}),
       join(singles(many("o", 253)), {"$out2:174", "$out3:173"})},
      {"a name that is a port is no bus; an index twice is no bus",
       join(join(many("o", 256), {"y", "y[0]", "y[1]", "w[1]", "w[1]"}), {}),
       {}},
  };
  for (const tcase& c : cases) {
    tnetlist nl;
    int bit = 0;
    for (const auto& name : c.outputs) nl.circuit.out.push_back({0, name, "", 1, {bit++}});
    const bool grouped = group_circuit_ports(nl);
    if (std::string(c.what).rfind("a name that", 0) == 0) {
      // Nothing here is a bus: 261 ports, packed.
      ASSERT_EQ(nl.circuit.out.size(), 255u) << c.what;
      EXPECT_EQ(nl.circuit.out[254].name, "$out1") << c.what;
      EXPECT_EQ(nl.circuit.out[254].bits.front(), 254) << c.what;
      EXPECT_EQ(nl.circuit.out[254].bits.size(), 7u) << c.what;
      continue;
    }
    EXPECT_EQ(grouped, !c.want.empty()) << c.what;
    if (c.want.empty()) continue;
    std::vector<std::string> got;
    for (const tnlgate& g : nl.circuit.out) got.push_back(g.name + ":" + std::to_string(g.bits.size()));
    EXPECT_EQ(got, c.want) << c.what;
    // Every bit once, a bus lowest index first.
    std::vector<int> bits;
    for (const tnlgate& g : nl.circuit.out) bits.insert(bits.end(), g.bits.begin(), g.bits.end());
    std::sort(bits.begin(), bits.end());
    EXPECT_EQ(bits.size(), c.outputs.size()) << c.what;
    EXPECT_EQ(std::adjacent_find(bits.begin(), bits.end()), bits.end()) << c.what;
    for (const tnlgate& g : nl.circuit.out) {
      if (g.name == "x") EXPECT_EQ(g.bits.front(), static_cast<int>(c.outputs.size()) - 1) << c.what;  // x[0]
    }
  }
}

// A .bench gate of more inputs than a record holds becomes gates of at most
// 255 inputs that do not invert, and the gate itself over them: each input
// reaches the output once, and only the last gate inverts.
TEST(WidePorts, WideBenchGateIsATreeOfGates) {
  struct tcase {
    const char* kind;
    int inputs;
    const char* top;  // the type of the gate that keeps the name
    std::size_t parts;
  };
  const tcase cases[] = {
      {"NAND", 300, "NAND2", 2}, {"XNOR", 600, "XNOR3", 3}, {"OR", 256, "OR2", 1}, {"AND", 65281, "AND2", 258}};
  for (const tcase& c : cases) {
    // Signals that nothing drives: inputs of the circuit, packed.
    std::ostringstream t;
    t << "z = " << c.kind << "(s0";
    for (int k = 1; k < c.inputs; ++k) t << ", s" << k;
    t << ")\nOUTPUT(z)\n";
    tnetlist nl;
    std::string why;
    ASSERT_EQ(netlist_from_bench(t.str(), "w", nl, why), ERR_OK) << why;
    std::map<int, const tnlowner*> driver;
    const tnlowner* top = nullptr;
    std::size_t parts = 0;
    for (const tnlowner& e : nl.elements) {
      EXPECT_LE(e.in.size(), 255u);
      driver[e.out[0].bits[0]] = &e;
      if (e.name == "z") top = &e;
      if (e.name.find('$') != std::string::npos) {
        ++parts;
        EXPECT_TRUE(e.type[0] != 'N' && e.type.rfind("XN", 0) != 0) << e.type;  // AND, OR, XOR
      }
    }
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->type, c.top);
    EXPECT_EQ(parts, c.parts);
    // The inputs of z, followed back through its parts: the signals of
    // the gate line, each once.
    std::map<int, int> reached;
    std::vector<const tnlowner*> todo{top};
    while (!todo.empty()) {
      const tnlowner* e = todo.back();
      todo.pop_back();
      for (const tnlgate& g : e->in) {
        auto d = driver.find(g.bits[0]);
        if (d != driver.end() && d->second->name.find('$') != std::string::npos) {
          todo.push_back(d->second);
        } else {
          ++reached[g.bits[0]];
        }
      }
    }
    EXPECT_EQ(reached.size(), static_cast<std::size_t>(c.inputs)) << c.kind;
    EXPECT_TRUE(std::all_of(reached.begin(), reached.end(), [](const auto& r) { return r.second == 1; }));
    // The descriptions of the parts parse.
    if (c.inputs == 300) {
      const std::string file = scratch("wide_gate.vhc");
      std::ofstream(file) << bench_descriptions(nl);
      truua u;
      int records = 0;
      EXPECT_EQ(u.parsevhc(file, records), ERR_OK);
    }
  }
}

}  // namespace
