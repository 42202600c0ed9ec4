// The mapping steps of the import on small netlists: inputs tied to
// constants, joins for ports with several drivers, elements named after
// their signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "frontend/joins.h"
#include "frontend/signal_names.h"
#include "frontend_fixture.h"

using namespace frontend_test;

namespace {

// A netlist of module "m": the ports and cells as JSON member lists, the
// netnames too.
std::string module(const std::string& ports, const std::string& cells, const std::string& netnames = "") {
  // The three lists are pasted between fixed braces, so each must be a bare member list without
  // outer braces, and entries in it need their own commas. An empty list is still valid JSON,
  // which lets a caller pass no cells or netnames.
  return R"({"modules":{"m":{"ports":{)" + ports + R"(},"cells":{)" + cells + R"(},"netnames":{)" + netnames + "}}}}";
}

// `d` and `q` are JSON bit lists such as "[10,11]", pasted in unquoted. CLK is fixed to bit 2, so
// the module must also declare the port in `clk`, and no other signal may use bit 2.
std::string reg(const std::string& name, const std::string& d, const std::string& q) {
  return "\"" + name +
         R"(":{"type":"$dff","port_directions":{"CLK":"input","D":"input","Q":"output"},"connections":{"CLK":[2],"D":)" +
         d + R"(,"Q":)" + q + "}}";
}

// The operands are pasted as they are, so a list may mix bit numbers with quoted constants, as in
// [3,"1"].
std::string cell(const std::string& name, const std::string& type, const std::string& a, const std::string& b,
                 const std::string& y) {
  return "\"" + name + "\":{\"type\":\"" + type +
         R"(","port_directions":{"A":"input","B":"input","Y":"output"},"connections":{"A":)" + a + R"(,"B":)" + b +
         R"(,"Y":)" + y + "}}";
}

const std::string clk = R"("clk":{"direction":"input","bits":[2]})";

// A gtest ASSERT needs a function returning void, so a rejected netlist is recorded with EXPECT
// and the caller still goes on with whatever `nl` holds.
tnetlist mapped(const std::string& text) {
  tnetlist nl;
  std::string why;
  EXPECT_EQ(netlist_from_json(text, "", nl, why), ERR_OK) << why << "\n" << text;
  return nl;
}

// The receiving gates (element inputs, unit outputs) with more than one
// driving gate (element outputs and bidirectional gates, unit inputs and
// bidirectional ports) among the gates they share bits with.
std::vector<std::string> ports_with_several_drivers(const tnetlist& nl) {
  // Maps each bit to the gates that drive it. Constant bits do not appear in a gate's `bits`, so
  // they never count as a driver.
  std::map<int, std::set<tid>> drivers;
  auto enter = [&](const std::vector<tnlgate>& gates) {
    for (const tnlgate& g : gates) {
      for (int b : g.bits) drivers[b].insert(g.id);
    }
  };
  // Seen from inside the circuit, a unit input is a source, and a bidirectional port may be one.
  // All sources must be entered before the first check below, or a port would seem to have fewer
  // drivers than it has.
  enter(nl.circuit.in);
  enter(nl.circuit.inout);
  for (const tnlowner& e : nl.elements) {
    enter(e.inout);
    enter(e.out);
  }
  std::vector<std::string> bad;
  auto check = [&](const std::string& owner, const std::vector<tnlgate>& gates) {
    for (const tnlgate& g : gates) {
      // The union over all bits of the port, by gate and not by bit: a port on [10,11] fed by one
      // two-bit Q gives one entry, while [11,12] fed by two registers gives two and is reported.
      std::set<tid> from;
      for (int b : g.bits) from.insert(drivers[b].begin(), drivers[b].end());
      if (from.size() > 1) bad.push_back(owner + "." + g.name);
    }
  };
  check("", nl.circuit.out);
  for (const tnlowner& e : nl.elements) check(e.name, e.in);
  return bad;
}

// A is [3,"1"] and B is ["0","1"]. Only a port without a signal bit is dropped, so B goes and is
// counted once in `constant_ports`, while A stays with the single bit 3.
TEST(ConstantInputs, AreLeftOutWhenEveryBitIsConstant) {
  const std::string text =
      module(clk + R"(,"a":{"direction":"input","bits":[3,4]},"y":{"direction":"output","bits":[5,6]})",
             cell("$and$x.v:1$1", "$and", R"([3,"1"])", R"(["0","1"])", "[5,6]"));
  tnetlist nl = mapped(text);
  ASSERT_EQ(nl.elements.size(), 1u);
  const tnlowner& e = nl.elements[0];
  ASSERT_EQ(e.in.size(), 1u);  // B is gone, A keeps its one signal bit
  EXPECT_EQ(e.in[0].name, "A");
  // The width still counts the constant bit; only the list of bits shrinks.
  EXPECT_EQ(e.in[0].width, 2);
  EXPECT_EQ(e.in[0].bits, std::vector<int>{3});
  EXPECT_EQ(nl.constant_ports, 1u);
  ASSERT_EQ(nl.details.size(), 1u);
  EXPECT_NE(nl.details[0].find("input B of"), std::string::npos) << nl.details[0];
}

// Takes the constant operand through the database and back: B must be missing from the loaded
// circuit, not present as an input that nothing drives, which is what the final check for unbound
// inputs would count.
TEST(ConstantInputs, CounterLosesItsConstantOperandAndChecksClean) {
  truua u;
  import_json(u, read_text(design("counter.json")), "counter_const");
  const tid add = element_of_type(u, "$add");
  ASSERT_NE(add, 0);
  // `gate` returns 0 for a port that does not exist.
  EXPECT_EQ(gate(u, u.ELN.at(add), "B"), 0);
  EXPECT_NE(gate(u, u.ELN.at(add), "A"), 0);
  EXPECT_EQ(u.check_ipunbound(u.INP), 0);
}

struct tjoin_case {
  std::string name;
  std::string text;
  std::size_t joins;               // joins inserted
  std::vector<std::size_t> sizes;  // their input counts, as nl.join_sizes
};

// Each register feeds itself through its own bit, 10 + i, and `y` collects all these bits, so `y`
// has exactly `sources` drivers and is the one port that needs joining. The bits start at 10,
// clear of the clock's bit 2.
std::string join_text(int sources) {
  std::string ports = clk, cells, b;
  for (int i = 0; i < sources; ++i) {
    const std::string q = "[" + std::to_string(10 + i) + "]";
    cells += (i ? "," : "") + reg("r" + std::to_string(i), q, q);
    b += (i ? "," : "") + std::to_string(10 + i);
  }
  ports += R"(,"y":{"direction":"output","bits":[)" + b + "]}";
  return module(ports, cells);
}

TEST(Joins, OnePerPortWithSeveralDrivers) {
  // r0 drives bits 10 and 11, r1 drives 12 and 13. A port therefore needs a join exactly when its
  // bits come from both pairs, as [11,12] does. Bits 20 and 21 only feed the D inputs.
  const std::string two_regs = reg("r0", "[20]", "[10,11]") + "," + reg("r1", "[21]", "[12,13]");
  // In the mux case, A takes 10 and 11 from r0 plus a constant and needs no join, while B takes
  // 11, 12 and 13 from both registers and needs one. With 300 sources one join takes 255, a second
  // the remaining 45, and a third of two inputs merges their outputs, giving the sizes 2, 45 and
  // 255.
  const tjoin_case cases[] = {
      {"mux word from two registers",
       module(clk + R"(,"s":{"direction":"input","bits":[3]},"y":{"direction":"output","bits":[30,31,32]})",
              two_regs + "," +
                  R"("mx":{"type":"$mux","port_directions":{"A":"input","B":"input","S":"input","Y":"output"},)"
                  R"("connections":{"A":[10,11,"0"],"B":[11,12,13],"S":[3],"Y":[30,31,32]}})"),
       1,
       {2}},
      {"output bus from slices", module(clk + R"(,"y":{"direction":"output","bits":[11,13,"1"]})", two_regs), 1, {2}},
      {"fanout of one source, sliced",
       module(clk + R"(,"lo":{"direction":"output","bits":[10]},"hi":{"direction":"output","bits":[11]})",
              reg("r0", "[10,11]", "[10,11]")),
       0,
       {}},
      {"two ports with the same bits share a join",
       module(clk + R"(,"y":{"direction":"output","bits":[11,12]})",
              two_regs + "," + cell("c", "$and", "[11,12]", "[11,12]", "[20,21]")),
       1,
       {2}},
      {"a unit input and a register",
       module(clk + R"(,"a":{"direction":"input","bits":[3]},"y":{"direction":"output","bits":[3,10]})",
              reg("r0", "[10]", "[10]")),
       1,
       {2}},
      {"more sources than an element has inputs", join_text(300), 3, {2, 45, 255}},
  };
  for (const tjoin_case& c : cases) {
    tnetlist nl = mapped(c.text);
    EXPECT_EQ(nl.joins, c.joins) << c.name;
    EXPECT_EQ(nl.join_sizes, c.sizes) << c.name;
    // The property the joins exist for, checked on the finished netlist. It covers the inputs of
    // the joins too, so a join fed by several drivers would also fail.
    EXPECT_TRUE(ports_with_several_drivers(nl).empty()) << c.name;
    for (const tnlowner& e : nl.elements) {
      // `rfind` with position 0 tests for the prefix only, leaving the registers and other cells
      // out of the checks below.
      if (e.type.rfind("$join", 0) != 0) continue;
      // The type name carries the input count, which is how a join finds its description in the
      // cell library.
      EXPECT_EQ(e.type, "$join" + std::to_string(e.in.size())) << c.name;
      EXPECT_LE(e.name.size(), kNameMaxLen) << c.name;
      ASSERT_EQ(e.out.size(), 1u);
      EXPECT_EQ(e.out[0].name, "Y");
    }
  }
}

// The port takes its bits alternately from r1 and r0. Sources are ordered by their first
// appearance in the port, so r1, which drives bit 12, becomes A0 although r0 comes first among the
// cells.
TEST(Joins, InputsCarryTheBitsOfEachSourceInPortOrder) {
  tnetlist nl = mapped(module(clk + R"(,"y":{"direction":"output","bits":[12,10,13,11]})",
                              reg("r0", "[20]", "[10,11]") + "," + reg("r1", "[21]", "[12,13]")));
  ASSERT_EQ(nl.joins, 1u);
  // Joins are appended after the netlist's own cells, so the only join is the last element.
  const tnlowner& j = nl.elements.back();
  EXPECT_EQ(j.name, "$join$y");
  ASSERT_EQ(j.in.size(), 2u);
  EXPECT_EQ(j.in[0].name, "A0");
  EXPECT_EQ(j.in[0].bits, (std::vector<int>{12, 13}));  // r1 gives the port its first bit
  EXPECT_EQ(j.in[1].bits, (std::vector<int>{10, 11}));
  EXPECT_EQ(j.out[0].width, 4);
  // The port no longer lists the registers' bits: it now shares the join's output bits, which
  // makes the join its single driver.
  EXPECT_EQ(nl.circuit.out[0].bits, j.out[0].bits);
}

// The shipped library describes the small joins exactly as the import
// would generate them.
TEST(Joins, ShippedDescriptionsMatchTheGeneratedOnes) {
  truua lib;
  int records = 0;
  ASSERT_EQ(lib.parsevhc(default_cell_library(), records), ERR_OK);
  for (std::size_t n = 2; n <= 8; ++n) {
    ASSERT_TRUE(lib.vhc.count(join_type(n))) << n;
    const tels& d = lib.vhc.at(join_type(n));
    const tels want = join_element(n);
    EXPECT_EQ(d.msv.size(), want.msv.size());
    // The size check above does not stop the test, so the loop is bounded by both lists and cannot
    // read past the shorter one.
    for (std::size_t k = 0; k < want.msv.size() && k < d.msv.size(); ++k) {
      EXPECT_EQ(d.msv[k].from, want.msv[k].from);
      EXPECT_EQ(d.msv[k].to, want.msv[k].to);
      EXPECT_EQ(d.msv[k].mset, want.msv[k].mset);
    }
    EXPECT_FALSE(d.isreg || d.isinv);
  }
  // A larger join is described in the copy of the library.
  const std::string prefix = scratch("joins300");
  const std::string json = prefix + ".json";
  std::ofstream(json) << join_text(300);
  timport_options imp;
  imp.design = json;
  imp.prefix = prefix;
  std::ostringstream out, err;
  ASSERT_EQ(import_design(imp, out, err), ERR_OK) << err.str();
  EXPECT_NE(out.str().find("mapped: 0 input ports tied to constants left out, 3 joins inserted"), std::string::npos)
      << out.str();
  truua u;
  // The cell descriptions and exceptions are read before the database is loaded, the same order as
  // in `load_with_library`.
  ASSERT_EQ(u.parsevhc(prefix + ".vhc", records), ERR_OK);
  EXPECT_TRUE(u.vhc.count("$join255"));
  EXPECT_TRUE(u.vhc.count("$join45"));
  tdbfiles f = dbfile_names(prefix);
  ASSERT_EQ(u.parseexc(prefix + ".exc"), ERR_OK);
  int nprv = 0, nbrn = 0;
  ASSERT_EQ(u.LoadUUA(f.prv, f.brn, f.spj, f.spi, nprv, nbrn), ERR_OK);
  EXPECT_EQ(u.check_ipunbound(u.INP), 0);
}

struct tname_case {
  std::string name;
  std::string text;
  std::map<std::string, std::string> want;  // cell name in the netlist -> element name
};

TEST(SignalNames, GeneratedCellsTakeTheNamesOfTheirSignals) {
  // Bit 10 is index 0 and bit 17 index 7, so a register on bits 14 to 17 is mem[7:4] and one on
  // bit 13 is mem[3].
  const std::string q8 = "[10,11,12,13,14,15,16,17]";
  // An offset is added to the index: bit 11 is at position 1 of `d`, and offset 8 makes it d[9].
  // Names starting with $, hidden names and names holding a quote are passed over, so those cells
  // keep their own. When "acc" already belongs to a cell, the second register gets "acc~1".
  const tname_case cases[] = {
      {"the signal a register drives",
       module(clk, reg("$procdff$1", "[10]", "[10]"), R"("state":{"bits":[10]},"$0\\state":{"bits":[10]})"),
       {{"$procdff$1", "state"}}},
      {"the shortest of several",
       module(clk, reg("$procdff$1", "[10,11]", "[10,11]"), R"("state":{"bits":[10,11]},"st":{"bits":[10,11]})"),
       {{"$procdff$1", "st"}}},
      {"a slice of a wider signal",
       module(clk,
              reg("$auto$ff.cc:266:slice$1", "[14,15,16,17]", "[14,15,16,17]") + "," +
                  reg("$auto$ff.cc:266:slice$2", "[13]", "[13]"),
              R"("mem":{"bits":)" + q8 + "}"),
       {{"$auto$ff.cc:266:slice$1", "mem[7:4]"}, {"$auto$ff.cc:266:slice$2", "mem[3]"}}},
      {"an offset index",
       module(clk, reg("$procdff$1", "[11]", "[11]"), R"("d":{"bits":[10,11],"offset":8})"),
       {{"$procdff$1", "d[9]"}}},
      {"no signal, hidden signals, quoted names",
       module(clk, reg("$procdff$1", "[10]", "[10]") + "," + reg("$procdff$2", "[11]", "[11]"),
              R"("$auto$x":{"bits":[10]},"hid":{"bits":[10],"hide_name":1},"a\"b":{"bits":[11]})"),
       {{"$procdff$1", "$procdff$1"}, {"$procdff$2", "$procdff$2"}}},
      {"a name a cell has is kept by the cell",
       module(clk, reg("acc", "[10]", "[10]") + "," + reg("$procdff$2", "[11]", "[11]"), R"("acc":{"bits":[11]})"),
       {{"acc", "acc"}, {"$procdff$2", "acc~1"}}},
      {"two instances stay apart",
       module(clk, reg("$procdff$1", "[10]", "[10]") + "," + reg("$procdff$2", "[11]", "[11]"),
              R"("processor1.datapath.acc":{"bits":[10]},"processor2.datapath.acc":{"bits":[11]})"),
       {{"$procdff$1", "p1.datapath.acc"}, {"$procdff$2", "p2.datapath.acc"}}},
  };
  for (const tname_case& c : cases) {
    tnetlist nl = mapped(c.text);
    std::set<std::string> got;
    for (const tnlowner& e : nl.elements) got.insert(e.name);
    for (const auto& [from, to] : c.want) EXPECT_TRUE(got.count(to)) << c.name << ": " << from << " -> " << to;
    // A set merges equal names, so equal sizes prove that no two elements ended up with the same
    // name.
    EXPECT_EQ(got.size(), nl.elements.size()) << c.name;
  }
}

// Prefixes shrink from the left to their first letter plus any trailing number, and only until the
// name fits in 20 characters. "processor.datapath.acc" has 22, and shortening the first part is
// enough, so "datapath" stays. "core12.alu_unit3.accumulator" still has 25 after its first part
// shrinks, so the second shrinks as well. The last part is left whole even when the result remains
// too long.
TEST(SignalNames, HierarchyPrefixesShrinkToFit) {
  const std::pair<std::string, std::string> cases[] = {
      {"acc", "acc"},
      {"processor.datapath.acc", "p.datapath.acc"},
      {"core12.alu_unit3.accumulator", "c12.a3.accumulator"},
      {"a.b.c.d.a_very_long_signal_name", "a.b.c.d.a_very_long_signal_name"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(short_hierarchy(in), want) << in;
}

}  // namespace
