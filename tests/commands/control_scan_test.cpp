// The register graph and the fewest scan registers of imported designs:
// small Verilog designs whose registers meet only through control (a
// comparison on a multiplexer select, case decoding, enable logic, a
// reduction, a shift amount), and the ITC'99 RTL designs, whose scan choice
// is checked against a register graph of their own built here from Yosys's
// JSON netlist (every combinational cell all to all).  Without Yosys, or
// without the shared designs, they are skipped.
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

#include "commands/fewest_scan.h"
#include "commands/yosys_netlist.h"
#include "common/scratch.h"
#include "frontend/import_design.h"
#include "frontend/netlist.h"
#include "graph/transfer_graph_oracle.h"

namespace {

using ufm_test::shared_dir;
using ufm_test::yosys_available;

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = ufm_test::scratch_folder("control_scan");
  return dir;
}

// Imports `design` (Verilog or JSON) as scratch/NAME and loads it.
void import_and_load(const std::string& design, const std::string& name, truua& u) {
  timport_options opt;
  opt.design = design;
  opt.prefix = (scratch() / name).string();
  opt.quiet = true;
  std::ostringstream out, err;
  ASSERT_EQ(import_design(opt, out, err), ERR_OK) << err.str();
  ASSERT_EQ(load_unit(opt.prefix, u, err), ERR_OK) << err.str();
}

using tnamed_edges = std::set<std::pair<std::string, std::string>>;

tnamed_edges named(const tuua& u, const tregister_graph& g) {
  tnamed_edges e;
  for (auto [a, b] : g.edges) {
    e.insert({u.ELN.at(g.registers[static_cast<std::size_t>(a)]), u.ELN.at(g.registers[static_cast<std::size_t>(b)])});
  }
  return e;
}

class ControlDesigns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!yosys_available()) GTEST_SKIP() << "yosys is not installed";
  }
};

// Two registers each; one way is control only, which the transfers of the
// cell library do not follow, so only one edge (or none) is along them.
TEST_F(ControlDesigns, EveryKindOfControlIsAnEdge) {
  struct tcase {
    const char* name;
    const char* verilog;
    tnamed_edges edges, along_transfers;
    std::size_t fewest;
  };
  const tcase cases[] = {
      {"compare_select",  // the registers meet only through == and a select
       "module compare_select(input clk, input [1:0] x, y, output [1:0] o);\n"
       "  reg [1:0] a, b;\n"
       "  always @(posedge clk) begin\n"
       "    a <= (b == 2'd1) ? x : y;\n"
       "    b <= (a == 2'd2) ? x : y;\n"
       "  end\n"
       "  assign o = a;\n"
       "endmodule\n",
       {{"a", "b"}, {"b", "a"}},
       {},
       1},
      {"case_decode",
       "module case_decode(input clk, input [1:0] x, output reg [3:0] cnt);\n"
       "  reg [1:0] st;\n"
       "  always @(posedge clk) begin\n"
       "    case (st)\n"
       "      2'd0: cnt <= 4'd3;\n"
       "      2'd1: cnt <= 4'd5;\n"
       "      2'd2: cnt <= 4'd6;\n"
       "      default: cnt <= 4'd9;\n"
       "    endcase\n"
       "    st <= cnt[2:1] ^ x;\n"
       "  end\n"
       "endmodule\n",
       {{"st", "cnt"}, {"cnt", "st"}},
       {{"cnt", "st"}},
       1},
      {"enable_logic",
       "module enable_logic(input clk, input x, input [3:0] d, output reg [3:0] q);\n"
       "  reg go;\n"
       "  always @(posedge clk) begin\n"
       "    if (go && x) q <= d;\n"
       "    go <= q == 4'd9;\n"
       "  end\n"
       "endmodule\n",
       {{"go", "q"}, {"q", "go"}},
       {},
       1},
      {"reduction",
       "module reduction(input clk, input [3:0] x, output reg [3:0] cnt);\n"
       "  reg flag;\n"
       "  always @(posedge clk) begin\n"
       "    flag <= |cnt;\n"
       "    cnt <= x & {4{flag}};\n"
       "  end\n"
       "endmodule\n",
       {{"cnt", "flag"}, {"flag", "cnt"}},
       {{"flag", "cnt"}},
       1},
      {"shift_amount",
       "module shift_amount(input clk, input [1:0] x, input [7:0] y, output reg [7:0] acc);\n"
       "  reg [1:0] amt;\n"
       "  always @(posedge clk) begin\n"
       "    amt <= acc[1:0] ^ x;\n"
       "    acc <= y << amt;\n"
       "  end\n"
       "endmodule\n",
       {{"acc", "amt"}, {"amt", "acc"}},
       {{"acc", "amt"}},
       1},
      {"synchronous_reset",  // Yosys makes the comparison the reset of an $sdff
       "module synchronous_reset(input clk, input [3:0] x, output reg [3:0] st);\n"
       "  reg [3:0] cnt;\n"
       "  always @(posedge clk) begin\n"
       "    if (cnt == 4'd9) st <= 4'd0; else st <= x;\n"
       "    cnt <= st + x;\n"
       "  end\n"
       "endmodule\n",
       {{"cnt", "st"}, {"st", "cnt"}},
       {{"st", "cnt"}},
       1},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string v = (scratch() / (std::string(c.name) + ".v")).string();
    std::ofstream(v) << c.verilog;
    truua u;
    import_and_load(v, c.name, u);
    const tfewest_scan s = fewest_scan(u, true, 0);
    EXPECT_EQ(named(u, s.graph), c.edges);
    EXPECT_EQ(named(u, transfer_oracle::transfer_register_graph(u)), c.along_transfers);
    EXPECT_TRUE(s.fvs.optimal());
    EXPECT_EQ(s.chosen.size(), c.fewest);
    EXPECT_EQ(scan_headline(s), "scan registers: " + std::to_string(c.fewest) + " of 2 (optimal)");
  }
}

// The flip-flop cells of Yosys and their ports that take no value: the
// clocks.  Resets, set, clear and enables take values like D.
bool is_flip_flop(const std::string& type) {
  for (const char* kind : {"$dff", "$adff", "$sdff", "$aldff", "$dlatch", "$adlatch", "$ff", "$_DFF", "$_SDFF"}) {
    if (type.rfind(kind, 0) == 0) return true;
  }
  return false;
}
bool takes_no_value(const std::string& port) { return port == "CLK"; }

// The register graph of a Yosys JSON netlist, bit by bit: the register of
// each flip-flop cell r reaches s when a bit of r's Q reaches an input of s
// that takes a value, through combinational cells whose output bits depend
// on all their input bits.
struct tjson_registers {
  std::vector<std::string> cells;       // register i is flip-flop cell cells[i]
  std::map<int, int> q_bits;            // signal bit -> register whose Q drives it
  std::set<std::pair<int, int>> edges;  // (from, to) registers, self-loops included
};

tjson_registers json_register_graph(const nlohmann::json& module) {
  tjson_registers g;
  std::map<int, std::vector<int>> depends;  // output bit of a combinational cell -> its input bits
  std::vector<std::vector<int>> inputs;     // register -> the bits it takes
  for (const auto& [name, cell] : module.at("cells").items()) {
    const std::string type = cell.at("type");
    const auto& dirs = cell.at("port_directions");
    std::vector<int> in, out;
    for (const auto& [port, bits] : cell.at("connections").items()) {
      const bool output = dirs.at(port) == "output";
      if (!output && is_flip_flop(type) && takes_no_value(port)) continue;
      for (const auto& b : bits) {
        if (b.is_number()) (output ? out : in).push_back(b.get<int>());
      }
    }
    if (is_flip_flop(type)) {
      const int r = static_cast<int>(g.cells.size());
      g.cells.push_back(name);
      for (int b : out) g.q_bits[b] = r;
      inputs.push_back(in);
    } else {
      for (int b : out) depends[b].insert(depends[b].end(), in.begin(), in.end());
    }
  }
  for (std::size_t s = 0; s < inputs.size(); ++s) {
    std::set<int> seen;
    std::vector<int> todo = inputs[s];
    while (!todo.empty()) {
      const int b = todo.back();
      todo.pop_back();
      if (!seen.insert(b).second) continue;
      if (auto q = g.q_bits.find(b); q != g.q_bits.end()) {
        g.edges.insert({q->second, static_cast<int>(s)});
        continue;
      }
      if (auto d = depends.find(b); d != depends.end()) todo.insert(todo.end(), d->second.begin(), d->second.end());
    }
  }
  return g;
}

// Whether the registers not in `scanned` have no cycle through two or more
// of them (Kahn's sort, self-loops left out).
bool no_cycle_between_registers(const tjson_registers& g, const std::set<int>& scanned) {
  const std::size_t n = g.cells.size();
  std::vector<int> indegree(n, 0);
  std::vector<std::vector<int>> out(n);
  for (auto [a, b] : g.edges) {
    if (a == b || scanned.contains(a) || scanned.contains(b)) continue;
    out[static_cast<std::size_t>(a)].push_back(b);
    ++indegree[static_cast<std::size_t>(b)];
  }
  std::vector<int> ready;
  for (std::size_t v = 0; v < n; ++v) {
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
  return done == n;
}

class ItcScan : public testing::TestWithParam<std::string> {};

TEST_P(ItcScan, ChosenRegistersLeaveNoCycleInTheNetlist) {
  const std::filesystem::path v = shared_dir() / "itc99" / (GetParam() + ".v");
  if (!std::filesystem::exists(v)) GTEST_SKIP() << "no " << v;
  if (!yosys_available()) GTEST_SKIP() << "yosys is not installed";
  const std::string json = (scratch() / (GetParam() + ".json")).string();
  nlohmann::json netlist;
  std::string run;
  ASSERT_TRUE(ufm_test::yosys_netlist(v, json, netlist, run)) << run;
  const nlohmann::json* top = ufm_test::top_module(netlist);
  ASSERT_NE(top, nullptr);
  const tjson_registers g = json_register_graph(*top);

  truua u;
  import_and_load(json, "itc_" + GetParam(), u);
  const tfewest_scan s = fewest_scan(u, true, 0);
  ASSERT_TRUE(s.fvs.optimal());
  ASSERT_EQ(s.graph.registers.size(), g.cells.size());

  // The chosen registers as flip-flop cells of the netlist, by the Q bits
  // of the element of the same name.
  tnetlist nl;
  std::string why;
  ASSERT_EQ(netlist_from_json(netlist.dump(), "", nl, why), ERR_OK) << why;
  std::set<std::string> chosen;
  for (tid r : s.chosen) chosen.insert(u.ELN.at(r));
  std::set<int> scanned;
  for (const tnlowner& e : nl.elements) {
    if (!chosen.erase(e.name)) continue;
    for (const tnlgate& q : e.out) {
      for (int b : q.bits) {
        if (auto it = g.q_bits.find(b); it != g.q_bits.end()) scanned.insert(it->second);
      }
    }
  }
  EXPECT_TRUE(chosen.empty()) << "not in the netlist: " << *chosen.begin();
  EXPECT_EQ(scanned.size(), s.chosen.size());
  EXPECT_TRUE(no_cycle_between_registers(g, scanned));
  // Both graphs count the same dependencies.
  EXPECT_EQ(s.graph.edges.size(), g.edges.size());
  EXPECT_EQ(s.graph.self_loops(), static_cast<std::size_t>(std::count_if(g.edges.begin(), g.edges.end(),
                                                                         [](auto e) { return e.first == e.second; })));
}

// b14 and b15 take some seconds each; b17 and b21 run with UFM_ITC99_ALL=1.
std::vector<std::string> itc_designs() {
  std::vector<std::string> d = {"b01", "b02", "b03", "b04", "b05", "b06", "b07",
                                "b08", "b09", "b10", "b12", "b13", "b14", "b15"};
  if (std::getenv("UFM_ITC99_ALL")) d.insert(d.end(), {"b17", "b21"});
  return d;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Designs, ItcScan, testing::ValuesIn(itc_designs()),
                         [](const auto& info) { return info.param; });
// clang-format on

}  // namespace

// On gate level every cell's transfers run from each input to its output,
// so the structural graph is the graph along the transfers; the largest
// circuit (b18_opt) runs with UFM_ITC99_ALL=1, the oracle being slow.
TEST(GateLevel, StructuralGraphIsTheGraphAlongTransfers) {
  std::vector<std::filesystem::path> benches;
  for (const char* dir : {"iscas89", "itc99-gate"}) {
    const std::filesystem::path d = shared_dir() / dir;
    if (!std::filesystem::exists(d)) continue;
    for (const auto& f : std::filesystem::directory_iterator(d)) {
      if (f.path().extension() != ".bench") continue;
      if (f.path().stem() == "b18_opt" && !std::getenv("UFM_ITC99_ALL")) continue;
      benches.push_back(f.path());
    }
  }
  if (benches.empty()) GTEST_SKIP() << "no shared circuits";
  for (const std::filesystem::path& b : benches) {
    SCOPED_TRACE(b.string());
    truua u;
    import_and_load(b.string(), "gate_" + b.stem().string(), u);
    const tregister_graph g = register_graph(u);
    EXPECT_FALSE(g.edges.empty());
    EXPECT_EQ(g.edges, transfer_oracle::transfer_register_graph(u).edges);
  }
}
