// The fewest flip-flops to scan, bit by bit (`ufm scan --bits`): small
// Verilog designs whose bit graph differs from the register graph (a shift
// register, a rotation, a counter, multiplexer data crossed under a select),
// and the ITC'99 RTL designs, whose bit graph is checked against one built
// here from Yosys's JSON netlist, output bit by output bit, and whose answer
// must leave no cycle between different flip-flops.  Without Yosys, or
// without the shared designs, they are skipped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/bit_scan.h"
#include "commands/fewest_scan.h"
#include "commands/yosys_netlist.h"
#include "common/scratch.h"
#include "frontend/flip_flop_bits.h"
#include "frontend/import_design.h"

namespace {

using ufm_test::shared_dir;
using ufm_test::yosys_available;

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = ufm_test::scratch_folder("bit_scan");
  return dir;
}

// Imports `design` as scratch/NAME; the database PREFIX.
std::string import(const std::string& design, const std::string& name) {
  timport_options opt;
  opt.design = design;
  opt.prefix = (scratch() / name).string();
  opt.quiet = true;
  std::ostringstream out, err;
  EXPECT_EQ(import_design(opt, out, err), ERR_OK) << err.str();
  return opt.prefix;
}

tflip_flop_bits read_bits(const std::string& prefix) {
  tflip_flop_bits bits;
  std::string why;
  EXPECT_EQ(read_flip_flop_bits(prefix + ".bits", bits, why), tbits_read::ok) << why;
  return bits;
}

using tnamed_edges = std::set<std::pair<std::string, std::string>>;

tnamed_edges named(const tflip_flop_bits& b) {
  tnamed_edges e;
  for (auto [x, y] : b.edges)
    e.insert({b.names.at(static_cast<std::size_t>(x)), b.names.at(static_cast<std::size_t>(y))});
  return e;
}

class BitDesigns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!yosys_available()) GTEST_SKIP() << "yosys is not installed";
  }
};

TEST_F(BitDesigns, BitGraphAndAnswerDifferFromTheWords) {
  struct tcase {
    const char* name;
    const char* verilog;
    tnamed_edges edges;
    // Flip-flops with self-loops kept and broken; registers with them kept.
    std::size_t bits_keep, bits_break, registers_keep;
  };
  const tcase cases[] = {
      {"shift",  // one word feeding itself; bit by bit a chain, no cycle
       "module shift(input clk, input x, output o);\n"
       "  reg [3:0] sr;\n"
       "  always @(posedge clk) sr <= {sr[2:0], x};\n"
       "  assign o = sr[3];\n"
       "endmodule\n",
       {{"sr[0]", "sr[1]"}, {"sr[1]", "sr[2]"}, {"sr[2]", "sr[3]"}},
       0,
       0,
       0},
      {"rotate",  // a cycle through the bits of one word: invisible as a word
       "module rotate(input clk, output o);\n"
       "  reg [2:0] r;\n"
       "  always @(posedge clk) r <= {r[1:0], r[2]};\n"
       "  assign o = r[0];\n"
       "endmodule\n",
       {{"r[0]", "r[1]"}, {"r[1]", "r[2]"}, {"r[2]", "r[0]"}},
       1,
       1,
       0},
      {"counter",  // bit i of a sum depends on bits 0..i
       "module counter(input clk, output [2:0] o);\n"
       "  reg [2:0] c;\n"
       "  always @(posedge clk) c <= c + 3'd1;\n"
       "  assign o = c;\n"
       "endmodule\n",
       {{"c[0]", "c[0]"}, {"c[0]", "c[1]"}, {"c[0]", "c[2]"}, {"c[1]", "c[1]"}, {"c[1]", "c[2]"}, {"c[2]", "c[2]"}},
       0,
       3,
       0},
      {"crossed_mux",  // data bit by bit (crossed), the select to every bit
       "module crossed_mux(input clk, input [1:0] x, output [1:0] o);\n"
       "  reg [1:0] a;\n"
       "  reg s;\n"
       "  always @(posedge clk) begin\n"
       "    a <= s ? {a[0], a[1]} : x;\n"
       "    s <= a[1];\n"
       "  end\n"
       "  assign o = a;\n"
       "endmodule\n",
       {{"a[0]", "a[1]"}, {"a[1]", "a[0]"}, {"s", "a[0]"}, {"s", "a[1]"}, {"a[1]", "s"}},
       1,
       1,
       1},
      {"compare_and",  // a comparison all to all, an AND bit by bit
       "module compare_and(input clk, input [1:0] x, output [1:0] o);\n"
       "  reg [1:0] v;\n"
       "  reg flag;\n"
       "  always @(posedge clk) begin\n"
       "    flag <= v == 2'd3;\n"
       "    v <= (v ^ x) & {2{flag}};\n"
       "  end\n"
       "  assign o = v;\n"
       "endmodule\n",
       {{"v[0]", "flag"}, {"v[1]", "flag"}, {"flag", "v[0]"}, {"flag", "v[1]"}, {"v[0]", "v[0]"}, {"v[1]", "v[1]"}},
       1,
       2,
       1},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string v = (scratch() / (std::string(c.name) + ".v")).string();
    std::ofstream(v) << c.verilog;
    const std::string prefix = import(v, c.name);
    const tflip_flop_bits bits = read_bits(prefix);
    EXPECT_EQ(named(bits), c.edges);
    const tfvs_result keep = fewest_bit_scan(bits, true, 0), broken = fewest_bit_scan(bits, false, 0);
    EXPECT_TRUE(keep.optimal() && broken.optimal());
    EXPECT_EQ(keep.solution.size(), c.bits_keep);
    EXPECT_EQ(broken.solution.size(), c.bits_break);
    truua u;
    std::ostringstream err;
    ASSERT_EQ(load_unit(prefix, u, err), ERR_OK) << err.str();
    EXPECT_EQ(fewest_scan(u, true, 0).chosen.size(), c.registers_keep);
  }
}

// The command: the headline in flip-flops and the bits chosen, by name.
TEST_F(BitDesigns, CommandNamesTheBits) {
  const std::string v = (scratch() / "ring.v").string();
  std::ofstream(v) << "module ring(input clk, output o);\n"
                      "  reg [3:0] state;\n"
                      "  always @(posedge clk) state <= {state[2:0], state[3]};\n"
                      "  assign o = state[0];\n"
                      "endmodule\n";
  const std::string prefix = import(v, "ring");
  std::ostringstream out, err;
  EXPECT_EQ(run_bit_scan(prefix, "keep", 0, true, out, err), 0) << err.str();
  EXPECT_THAT(out.str(), testing::MatchesRegex("scan registers: 1 of 4 \\(optimal\\)\n  state\\[[0-3]\\]\n"));
}

// Without a bits file the command says why and exits with 1; a damaged one
// is refused with its line.
TEST(BitScanInput, NoOrBadBitsFile) {
  const std::string bench = (scratch() / "tiny.bench").string();
  std::ofstream(bench) << "INPUT(a)\nOUTPUT(q)\nq = DFF(n)\nn = NAND(a, q)\n";
  const std::string prefix = (scratch() / "tiny").string();
  std::ofstream(prefix + ".bits") << "left from an earlier import\n";
  import(bench, "tiny");
  EXPECT_FALSE(std::filesystem::exists(prefix + ".bits"));
  std::ostringstream out, err;
  EXPECT_EQ(run_bit_scan(prefix, "keep", 0, false, out, err), 1);
  EXPECT_NE(err.str().find("scan it without --bits"), std::string::npos) << err.str();
  EXPECT_EQ(run_bit_scan("model.ufm", "keep", 0, false, out, err), 1);

  struct tbad {
    const char* text;
    const char* words;
  };
  const tbad bad[] = {
      {"", "line 1: the file ends early"},
      {"ufm-bits 2\n", "line 1: not a bits file"},
      {"ufm-bits 1\nflip-flops 99999999999\n", "line 2: \"flip-flops N\" expected"},
      {"ufm-bits 1\nflip-flops 2\na\nb\nedges 1\n0 2\n", "line 6: \"FROM TO\" expected"},
      {"ufm-bits 1\nflip-flops 2\na\nb\nedges 2\n1 0\n0 1\n", "line 7: the edges are not in ascending order"},
      {"ufm-bits 1\nflip-flops 1\na\nedges 0\nmore\n", "line 5: more lines than the edges counted"},
      {"ufm-bits 1\nflip-flops 1\n\nedges 0\n", "line 3: a flip-flop without a name"},
  };
  for (const tbad& b : bad) {
    SCOPED_TRACE(b.text);
    std::ofstream(prefix + ".bits", std::ios::trunc) << b.text;
    tflip_flop_bits bits;
    std::string why;
    EXPECT_EQ(read_flip_flop_bits(prefix + ".bits", bits, why), tbits_read::bad);
    EXPECT_NE(why.find(b.words), std::string::npos) << why;
    std::ostringstream o, e;
    EXPECT_EQ(run_bit_scan(prefix, "keep", 0, false, o, e), 2);
  }
}

// Without Yosys: a netlist written by hand.  A $pmux passes bit i of each
// data word to bit i and its select to every bit; a constant D bit takes
// nothing; the flip-flops are named by their signals; a bit numbered near
// the top of the range costs no more than another.  A graph above the edge
// limit is refused.
TEST(BitGraphOfJson, MultiplexerWordsSelectAndLimit) {
  const std::string netlist = R"({"modules": {"top": {
    "ports": {"clk": {"direction": "input", "bits": [1]}},
    "cells": {
      "$ff_r": {"type": "$dff", "port_directions": {"CLK": "input", "D": "input", "Q": "output"},
                "connections": {"CLK": [1], "D": [7, 8, 2000000000], "Q": [2, 3, 4]}},
      "$ff_s": {"type": "$dff", "port_directions": {"CLK": "input", "D": "input", "Q": "output"},
                "connections": {"CLK": [1], "D": [2, "0"], "Q": [5, 6]}},
      "$sel": {"type": "$pmux", "parameters": {"WIDTH": 3, "S_WIDTH": 2},
               "port_directions": {"A": "input", "B": "input", "S": "input", "Y": "output"},
               "connections": {"A": [2, 3, 4], "B": [4, 2, 3, 3, 4, 2], "S": [5, 6], "Y": [7, 8, 2000000000]}}},
    "netnames": {"r": {"bits": [2, 3, 4]}, "s": {"bits": [5, 6]}, "$next": {"bits": [7, 8, 2000000000]}}}}})";
  tflip_flop_bits bits;
  std::string why;
  ASSERT_TRUE(flip_flop_bits_of_json(netlist, "", bits, why)) << why;
  EXPECT_EQ(bits.names, (std::vector<std::string>{"r[0]", "r[1]", "r[2]", "s[0]", "s[1]"}));
  tnamed_edges want = {{"r[0]", "s[0]"}};
  for (const char* from : {"r[0]", "r[1]", "r[2]", "s[0]", "s[1]"}) {
    for (const char* to : {"r[0]", "r[1]", "r[2]"}) want.insert({from, to});
  }
  EXPECT_EQ(named(bits), want);
  EXPECT_FALSE(flip_flop_bits_of_json(netlist, "", bits, why, 10));
  EXPECT_NE(why.find("more than 10"), std::string::npos) << why;
  EXPECT_FALSE(flip_flop_bits_of_json(R"({"modules": {}})", "", bits, why));
  EXPECT_FALSE(flip_flop_bits_of_json("{", "", bits, why));
}

// The bit graph of a Yosys JSON netlist, built independently: each output
// bit of a combinational cell with the input bits it depends on, and a
// search back from the inputs of each flip-flop to the Q bits it meets.
// Flip-flops are numbered by cell name, then Q bit, as the import does.
struct tjson_bits {
  std::map<int, int> q_bits;  // signal bit -> flip-flop
  std::set<std::pair<int, int>> edges;
  std::size_t flip_flops = 0;
};

std::vector<int> bits_of(const nlohmann::json& cell, const std::string& port) {
  std::vector<int> out;
  if (!cell.at("connections").contains(port)) return out;
  for (const auto& b : cell.at("connections").at(port)) out.push_back(b.is_number() ? b.get<int>() : -1);
  return out;
}

bool is_set(const nlohmann::json& cell, const std::string& param) {
  if (!cell.contains("parameters") || !cell.at("parameters").contains(param)) return false;
  const auto& p = cell.at("parameters").at(param);
  return p.is_string() ? p.get<std::string>().find('1') != std::string::npos : p.get<long long>() != 0;
}

tjson_bits json_bit_graph(const nlohmann::json& module) {
  const std::set<std::string> bitwise = {"$and", "$or", "$xor", "$xnor", "$not", "$pos", "$buf"};
  const std::set<std::string> arithmetic = {"$add", "$sub", "$neg", "$mul"};
  tjson_bits g;
  std::map<int, std::vector<int>> depends;  // output bit -> input bits
  std::vector<std::vector<int>> takes;      // flip-flop -> input bits
  for (const auto& [name, cell] : module.at("cells").items()) {
    const std::string type = cell.at("type");
    const auto& dirs = cell.at("port_directions");
    if (type.rfind("$dff", 0) == 0 || type.rfind("$adff", 0) == 0 || type.rfind("$sdff", 0) == 0 ||
        type.rfind("$dlatch", 0) == 0 || type.rfind("$aldff", 0) == 0) {
      const std::vector<int> q = bits_of(cell, "Q");
      std::vector<int> whole;  // bits every flip-flop of the cell takes
      for (const auto& [port, dir] : dirs.items()) {
        if (dir != "input" || port == "CLK" || port == "D" || port == "AD") continue;
        for (int b : bits_of(cell, port)) whole.push_back(b);
      }
      const std::vector<int> d = bits_of(cell, "D");
      for (std::size_t i = 0; i < q.size(); ++i) {
        if (q[i] < 0) continue;
        g.q_bits[q[i]] = static_cast<int>(takes.size());
        takes.push_back(whole);
        if (i < d.size()) takes.back().push_back(d[i]);
      }
      continue;
    }
    std::vector<int> inputs;
    for (const auto& [port, dir] : dirs.items()) {
      if (dir == "input") {
        for (int b : bits_of(cell, port)) inputs.push_back(b);
      }
    }
    const std::vector<int> y = bits_of(cell, "Y"), a = bits_of(cell, "A"), b = bits_of(cell, "B"),
                           s = bits_of(cell, "S");
    for (std::size_t o = 0; o < y.size(); ++o) {
      std::vector<int>& dep = depends[y[o]];
      if (bitwise.contains(type)) {
        for (const char* port : {"A", "B"}) {
          const std::vector<int>& p = port[0] == 'A' ? a : b;
          if (o < p.size()) dep.push_back(p[o]);
          if (o >= p.size() && !p.empty() && is_set(cell, std::string(port) + "_SIGNED")) dep.push_back(p.back());
        }
      } else if (type == "$mux" || type == "$pmux") {
        if (o < a.size()) dep.push_back(a[o]);
        for (std::size_t k = o; k < b.size(); k += y.size()) dep.push_back(b[k]);
        dep.insert(dep.end(), s.begin(), s.end());
      } else if (arithmetic.contains(type)) {
        for (std::size_t i = 0; i <= o; ++i) {
          if (i < a.size()) dep.push_back(a[i]);
          if (i < b.size()) dep.push_back(b[i]);
        }
      } else {
        dep.insert(dep.end(), inputs.begin(), inputs.end());
      }
    }
  }
  g.flip_flops = takes.size();
  for (std::size_t f = 0; f < takes.size(); ++f) {
    std::set<int> seen;
    std::vector<int> todo = takes[f];
    while (!todo.empty()) {
      const int bit = todo.back();
      todo.pop_back();
      if (bit < 0 || !seen.insert(bit).second) continue;
      if (auto q = g.q_bits.find(bit); q != g.q_bits.end()) g.edges.insert({q->second, static_cast<int>(f)});
      if (auto d = depends.find(bit); d != depends.end()) todo.insert(todo.end(), d->second.begin(), d->second.end());
    }
  }
  return g;
}

// Whether the flip-flops not in `scanned` have no cycle through two or more
// of them.
bool no_cycle_between_flip_flops(const tjson_bits& g, const std::set<int>& scanned) {
  std::vector<int> indegree(g.flip_flops, 0);
  std::vector<std::vector<int>> out(g.flip_flops);
  for (auto [a, b] : g.edges) {
    if (a == b || scanned.contains(a) || scanned.contains(b)) continue;
    out[static_cast<std::size_t>(a)].push_back(b);
    ++indegree[static_cast<std::size_t>(b)];
  }
  std::vector<int> ready;
  for (std::size_t v = 0; v < g.flip_flops; ++v) {
    if (indegree[v] == 0) ready.push_back(static_cast<int>(v));
  }
  std::size_t done = 0;
  while (!ready.empty()) {
    const int v = ready.back();
    ready.pop_back();
    ++done;
    for (int w : out[static_cast<std::size_t>(v)]) {
      if (--indegree[static_cast<std::size_t>(w)] == 0) ready.push_back(w);
    }
  }
  return done == g.flip_flops;
}

class ItcBits : public testing::TestWithParam<std::string> {};

TEST_P(ItcBits, BitGraphIsTheNetlistsAndTheAnswerLeavesNoCycle) {
  const std::filesystem::path v = shared_dir() / "itc99" / (GetParam() + ".v");
  if (!std::filesystem::exists(v)) GTEST_SKIP() << "no " << v;
  if (!yosys_available()) GTEST_SKIP() << "yosys is not installed";
  const std::string json = (scratch() / (GetParam() + ".json")).string();
  nlohmann::json netlist;
  std::string run;
  ASSERT_TRUE(ufm_test::yosys_netlist(v, json, netlist, run)) << run;
  const nlohmann::json* top = ufm_test::top_module(netlist);
  ASSERT_NE(top, nullptr);
  const tjson_bits g = json_bit_graph(*top);

  const tflip_flop_bits bits = read_bits(import(json, "itc_" + GetParam()));
  ASSERT_EQ(bits.names.size(), g.flip_flops);
  const std::set<std::pair<int, int>> edges(bits.edges.begin(), bits.edges.end());
  EXPECT_EQ(edges, g.edges);
  const tfvs_result f = fewest_bit_scan(bits, true, 0);
  ASSERT_TRUE(f.optimal());
  EXPECT_TRUE(no_cycle_between_flip_flops(g, std::set<int>(f.solution.begin(), f.solution.end())));
}

std::vector<std::string> itc_designs() {
  std::vector<std::string> d = {"b01", "b02", "b03", "b04", "b05", "b06", "b07",
                                "b08", "b09", "b10", "b12", "b13", "b14", "b15"};
  if (std::getenv("UFM_ITC99_ALL")) d.insert(d.end(), {"b17", "b21"});
  return d;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Designs, ItcBits, testing::ValuesIn(itc_designs()),
                         [](const auto& info) { return info.param; });
// clang-format on

}  // namespace
