// JSON netlists turned into circuit databases and loaded back: elements,
// registers, gates, connections and nets of small designs; names; full
// connection records; netlists that are not what they should be.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "frontend_fixture.h"

using namespace frontend_test;

namespace {

std::set<tid> as_set(const telset& s) { return {s.begin(), s.end()}; }

// The pairs of every gate of `net` with every gate of it, itself included.
std::set<std::pair<tid, tid>> clique(const std::set<tid>& net) {
  std::set<std::pair<tid, tid>> pairs;
  for (tid a : net) {
    for (tid b : net) pairs.insert({a, b});
  }
  return pairs;
}

TEST(NetlistImport, CounterGivesItsElementsGatesAndNets) {
  truua u;
  import_json(u, read_text(design("counter.json")), "counter");
  EXPECT_EQ(u.name, "counter");
  const tid add = element_of_type(u, "$add"), reg = element_of_type(u, "$adff");
  ASSERT_NE(add, 0);
  ASSERT_NE(reg, 0);
  EXPECT_EQ(u.E.size(), 2u);
  EXPECT_EQ(as_set(u.R), std::set<tid>{reg});
  EXPECT_TRUE(u.INV.empty());
  EXPECT_EQ(u.ELN.at(reg), "q");  // after the signal it drives

  // The adder's constant operand B is left out.

  const tid clk = gate(u, "", "clk"), rst = gate(u, "", "rst"), q = gate(u, "", "q");
  const std::string a = u.ELN.at(add), r = u.ELN.at(reg);
  const tid A = gate(u, a, "A"), Y = gate(u, a, "Y");
  const tid CLK = gate(u, r, "CLK"), ARST = gate(u, r, "ARST"), D = gate(u, r, "D"), Q = gate(u, r, "Q");
  for (tid g : {clk, rst, q, A, Y, CLK, ARST, D, Q}) ASSERT_NE(g, 0);
  EXPECT_EQ(gate(u, a, "B"), 0);

  EXPECT_EQ(as_set(u.PI), (std::set<tid>{clk, rst}));
  EXPECT_EQ(as_set(u.PO), std::set<tid>{q});
  EXPECT_EQ(as_set(u.CI), (std::set<tid>{CLK, ARST}));
  EXPECT_EQ(as_set(u.INP), (std::set<tid>{A, D}));
  EXPECT_EQ(as_set(u.OUTP), (std::set<tid>{Y, Q}));
  EXPECT_EQ(u.WIDTH.at(q), 4);
  EXPECT_EQ(u.WIDTH.at(A), 4);
  EXPECT_EQ(u.WIDTH.at(CLK), 1);
  EXPECT_EQ(std::set<tpair>(u.M.begin(), u.M.end()), (std::set<tpair>{{A, Y}, {D, Q}}));

  // Every shared bit here is shared by the whole group, so each group is one
  // net, keyed by its first gate.
  const std::vector<std::set<tid>> nets = {{clk, CLK}, {rst, ARST}, {q, A, Q}, {Y, D}};
  ASSERT_EQ(u.V.size(), nets.size());
  std::set<std::pair<tid, tid>> pairs;
  for (const auto& net : nets) {
    ASSERT_TRUE(u.V.contains(*net.begin())) << *net.begin();
    EXPECT_EQ(as_set(u.V.at(*net.begin())), net);
    for (auto p : clique(net)) pairs.insert(p);
  }
  std::set<std::pair<tid, tid>> c;
  for (const tpair& p : u.C) c.insert({p.f, p.s});
  EXPECT_EQ(c, pairs);
}

TEST(NetlistImport, GatesOnDifferentBitsOfOneSignalStayApart) {
  truua u;
  tnetlist nl;
  import_json(u, read_text(design("accu.json")), "accu", &nl);
  const tid reg = element_of_type(u, "$dffe"), add = element_of_type(u, "$add");
  ASSERT_NE(reg, 0);
  ASSERT_NE(add, 0);
  EXPECT_EQ(as_set(u.R), std::set<tid>{reg});
  EXPECT_EQ(nl.registers, 1u);
  const std::string r = u.ELN.at(reg), a = u.ELN.at(add);
  EXPECT_LE(r.size(), kNameMaxLen);
  const tid lo = gate(u, "", "lo"), hi = gate(u, "", "hi"), Q = gate(u, r, "Q"), A = gate(u, a, "A");
  const tid Y = gate(u, a, "Y"), D = gate(u, r, "D"), EN = gate(u, r, "EN"), en = gate(u, "", "en");
  for (tid g : {lo, hi, Q, A, Y, D, EN, en}) ASSERT_NE(g, 0);

  // lo and hi each share bits with the register's Q and the adder's A, but
  // not with each other.
  for (auto [x, y] : std::vector<std::pair<tid, tid>>{{lo, Q}, {Q, lo}, {hi, Q}, {Q, hi}, {lo, A}, {A, hi}, {A, Q}}) {
    EXPECT_TRUE(u.C.contains({x, y})) << x << "," << y;
  }
  EXPECT_FALSE(u.C.contains({lo, hi}));
  EXPECT_FALSE(u.C.contains({hi, lo}));
  // Read first, lo starts a net of its partners; hi, which lo's record does
  // not list, starts one of its own; Q and A, listed by lo, start none.
  EXPECT_EQ(as_set(u.V.at(lo)), (std::set<tid>{lo, A, Q}));
  EXPECT_EQ(as_set(u.V.at(hi)), (std::set<tid>{hi, A, Q}));
  EXPECT_FALSE(u.V.contains(Q));
  EXPECT_FALSE(u.V.contains(A));
  EXPECT_EQ(as_set(u.V.at(Y)), (std::set<tid>{Y, D}));
  EXPECT_EQ(as_set(u.V.at(en)), (std::set<tid>{en, EN}));
  EXPECT_TRUE(u.INP.contains(EN));
  // Q and A list the same gates and share one record.
  EXPECT_EQ(nl.record_of[static_cast<std::size_t>(Q)], nl.record_of[static_cast<std::size_t>(A)]);
}

// A JSON netlist of module "big": `n` flip-flops on the clock input, each
// with a constant D and an output bit of its own.
std::string flip_flops(int n) {
  std::string cells;
  for (int i = 0; i < n; ++i) {
    if (i) cells += ",";
    cells += "\"ff" + std::to_string(i) +
             "\":{\"type\":\"$dff\",\"parameters\":{\"CLK_POLARITY\":\"1\",\"WIDTH\":\"1\"},"
             "\"port_directions\":{\"CLK\":\"input\",\"D\":\"input\",\"Q\":\"output\"},"
             "\"connections\":{\"CLK\":[2],\"D\":[\"0\"],\"Q\":[" +
             std::to_string(10 + i) + "]}}";
  }
  return "{\"modules\":{\"big\":{\"ports\":{\"clk\":{\"direction\":\"input\",\"bits\":[2]}},\"cells\":{" + cells +
         "}}}}";
}

TEST(NetlistImport, AClockNetLargerThanARecordKeepsTheLowestGates) {
  const int n = 800;  // the clock bit is shared by 801 gates
  truua u;
  tnetlist nl;
  import_json(u, flip_flops(n), "big", &nl);
  EXPECT_EQ(u.R.size(), static_cast<std::size_t>(n));
  for (const auto& list : nl.records) EXPECT_LE(list.size(), kRecordMaxGates);
  EXPECT_EQ(nl.dropped_pairs, static_cast<std::size_t>(n + 1) * (n + 1 - kRecordMaxGates));

  // The circuit's clock (gate 1) and the clocks of the first 764 flip-flops
  // (gates 2, 4, 6, ...: each has CLK and Q, its constant D is left out)
  // form the net of gate 1.
  const tid clk = gate(u, "", "clk");
  ASSERT_EQ(clk, 1);
  std::set<tid> first;
  first.insert(clk);
  for (int i = 0; i < static_cast<int>(kRecordMaxGates) - 1; ++i) first.insert(2 + 2 * i);
  EXPECT_EQ(as_set(u.V.at(clk)), first);
  // The smallest clock port of CI, the one a register inserted later joins,
  // lies on that net.
  ASSERT_EQ(gate(u, "ff0", "CLK"), 2);
  EXPECT_TRUE(u.CI.contains(2));

  // A later flip-flop's clock keeps its pair with the circuit's clock, which
  // has no room for the way back.
  const tid late = gate(u, "ff799", "CLK");
  EXPECT_TRUE(u.C.contains({late, clk}));
  EXPECT_FALSE(u.C.contains({clk, late}));
  EXPECT_TRUE(u.V.contains(late));
}

TEST(NetlistImport, WideGatesAreClippedAndReported) {
  std::string bits;
  for (int i = 0; i < 300; ++i) {
    if (i) bits += ',';
    bits += std::to_string(2 + i);
  }
  const std::string text = "{\"modules\":{\"w\":{\"ports\":{\"a\":{\"direction\":\"input\",\"bits\":[" + bits +
                           "]},\"y\":{\"direction\":\"output\",\"bits\":[" + bits + "]}},\"cells\":{}}}}";
  truua u;
  tnetlist nl;
  import_json(u, text, "wide", &nl);
  EXPECT_EQ(u.WIDTH.at(1), 255);
  EXPECT_TRUE(u.C.contains({1, 2}));
  ASSERT_EQ(nl.notes.size(), 2u);
  EXPECT_NE(nl.notes[0].find("300 bits"), std::string::npos) << nl.notes[0];
}

TEST(NetlistImport, TheTopIsChosenByNameOrMark) {
  const std::string two =
      R"({"modules":{"a":{"ports":{"x":{"direction":"input","bits":[2]}},"cells":{}},)"
      R"("b":{"attributes":{"top":"00000000000000000000000000000001"},"ports":{"y":{"direction":"output","bits":[2]}},"cells":{}}}})";
  tnetlist nl;
  std::string why;
  ASSERT_EQ(netlist_from_json(two, "", nl, why), ERR_OK) << why;
  EXPECT_EQ(nl.circuit.name, "b");
  ASSERT_EQ(netlist_from_json(two, "a", nl, why), ERR_OK) << why;
  EXPECT_EQ(nl.circuit.name, "a");
  ASSERT_EQ(nl.circuit.in.size(), 1u);
  EXPECT_EQ(netlist_from_json(two, "c", nl, why), ERR_FORMAT);
  EXPECT_NE(why.find("no module c"), std::string::npos) << why;
}

TEST(NetlistImport, CellsWithoutOutputsAreLeftOut) {
  const std::string text =
      R"({"modules":{"m":{"ports":{"a":{"direction":"input","bits":[2]}},"cells":{)"
      R"("chk":{"type":"$assert","port_directions":{"A":"input","EN":"input"},"connections":{"A":[2],"EN":["1"]}}}}}})";
  tnetlist nl;
  std::string why;
  ASSERT_EQ(netlist_from_json(text, "", nl, why), ERR_OK) << why;
  EXPECT_TRUE(nl.elements.empty());
  EXPECT_EQ(nl.skipped_cells, 1u);
}

TEST(NetlistImport, MalformedNetlistsAreRejectedWithAReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "line 1: not a Yosys JSON netlist"},
      {"{\"modules\":", "line 1: not a Yosys JSON netlist"},
      {"{\n\"modules\":\n{,}}", "line 3: not a Yosys JSON netlist: syntax error"},  // where the parser stopped
      {"{\n\"modules\": {}\n}\n\n]", "line 5: not a Yosys JSON netlist"},           // after the end
      {"{\"modules\":\n\"\x01\xff\"}", "line 2: not a Yosys JSON netlist"},         // binary garbage
      {"{\"modules\":\n{\"m\":{\"ports\":{\"a\":{\"bits\":[1e999]}}}}}", "line 2: not a Yosys JSON netlist"},
      {"[1,2]", "not a JSON object"},
      {"{}", "no \"modules\""},
      {"{\"modules\":[]}", "is not a JSON object"},
      {"{\"modules\":{}}", "no module"},
      {R"({"modules":{"a":{"ports":{}},"b":{"ports":{}}}})", "name the top module"},
      {R"({"modules":{"m":{}}})", "no \"ports\""},
      {R"({"modules":{"m":{"ports":{"a":{"direction":"input"}}}}})", "no \"bits\""},
      {R"({"modules":{"m":{"ports":{"a":{"direction":"input","bits":[true]}}}}})", "hold true"},
      {R"({"modules":{"m":{"ports":{"a":{"direction":"input","bits":["q"]}}}}})", "hold \"q\""},
      {R"({"modules":{"m":{"ports":{"a":{"direction":"input","bits":[-3]}}}}})", "hold the number -3"},
      {R"({"modules":{"m":{"ports":{"a":{"direction":"sideways","bits":[2]}}}}})", "direction \"sideways\""},
      {R"({"modules":{"m":{"ports":{"a":{"direction":7,"bits":[2]}}}}})", "is not a string"},
      {R"({"modules":{"m":{"ports":{},"cells":[]}}})", "\"cells\" of module m"},
      {R"({"modules":{"m":{"ports":{},"cells":{"c":{"type":"$not"}}}}})", "no \"connections\""},
      {R"({"modules":{"m":{"ports":{},"cells":{"c7":{"connections":{}}}}}})", "cell c7 of module m has no \"type\""},
      {R"({"modules":{"m":{"ports":{},"cells":{"c":{"type":"$not","connections":{"A":5}}}}}})", "not a list"},
  };
  for (const auto& [text, reason] : cases) {
    tnetlist nl;
    std::string why;
    EXPECT_EQ(netlist_from_json(text, "", nl, why), ERR_FORMAT) << text;
    EXPECT_NE(why.find(reason), std::string::npos) << text << " -> " << why;
    EXPECT_TRUE(nl.elements.empty());
  }
}

TEST(NetlistNames, LongNamesAreShortenedAndStayDistinct) {
  const std::vector<std::string> in = {
      "clk",
      "$add$/home/designs/b15.v:345$12",  // the directories go: 17 characters
      "$auto$ff.cc:266:slice$6",          // still too long
      "$auto$ff.cc:266:slice$7",          // same head
      "$auto$ff.cc:266:sl~2",             // a name that looks like a shortened one
      "a_very_long_signal_name_indeed",
      "$eq$/x/b15.v:1$1",  // fits already and is kept whole
  };
  const std::vector<std::string> want = {
      "clk",
      "$add$b15.v:345$12",
      "$auto$ff.cc:266:sl~1",
      "$auto$ff.cc:266:sl~3",
      "$auto$ff.cc:266:sl~2",
      "a_very_long_signal~4",
      "$eq$/x/b15.v:1$1",
  };
  EXPECT_EQ(short_names(in), want);
}

TEST(NetlistNames, NegativePolaritiesGiveTypesOfTheirOwn) {
  struct tcase {
    std::string type;
    std::map<std::string, int> params;
    std::string want;
  };
  const tcase cases[] = {
      {"$dff", {{"CLK_POLARITY", 1}}, "$dff"},
      {"$dff", {{"CLK_POLARITY", 0}}, "$dff_n"},
      {"$adffe", {{"CLK_POLARITY", 1}, {"ARST_POLARITY", 0}, {"EN_POLARITY", 1}}, "$adffe_pnp"},
      {"$dlatch", {{"EN_POLARITY", 0}}, "$dlatch_n"},
      {"$sdffce", {{"CLK_POLARITY", 0}, {"SRST_POLARITY", 1}, {"EN_POLARITY", 0}}, "$sdffce_npn"},
      {"$dff", {}, "$dff"},  // no parameter: the default polarity
      {"$mux", {{"CLK_POLARITY", 0}}, "$mux"},
  };
  for (const tcase& c : cases) {
    auto param = [&](const std::string& p) {
      auto it = c.params.find(p);
      return it == c.params.end() ? -1 : it->second;
    };
    EXPECT_EQ(cell_type_name(c.type, param), c.want) << c.type;
  }
}

}  // namespace
