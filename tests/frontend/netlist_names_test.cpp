// The names the import keeps: source places, signals of gates, full names
// through the mapping, from a .bench netlist and from Verilog.
#include <gtest/gtest.h>

#include <sstream>

#include "frontend/bench_reader.h"
#include "frontend/frontend_fixture.h"
#include "frontend/netlist_names.h"

namespace {

using namespace frontend_test;

// Only the first place of a list separated by | counts, and directories are dropped. The line
// follows the last colon, so "odd:name.v" keeps its own. A missing line number, or one too large
// for an int, gives 0.
TEST(ImportNames, SourceAttributes) {
  struct tcase {
    const char* src;
    const char* file;
    int line;
  };
  const tcase cases[] = {
      {"./rtl/picorv32.v:1240.5-1240.20", "picorv32.v", 1240},
      {"a.v:3.1-3.9|b.v:7.2-7.8", "a.v", 3},
      {"counter.v:6", "counter.v", 6},
      {"c:/x/odd:name.v:12.1-12.4", "odd:name.v", 12},
      {"nolines.v", "nolines.v", 0},
      {"big.v:99999999999999.1-2.3", "big.v", 0},
      {"", "", 0},
  };
  for (const tcase& c : cases) {
    // Both outputs start with values no case expects, so a parser that left either untouched, for
    // instance on the empty attribute, would fail.
    std::string file = "stale";
    int line = -1;
    parse_src(c.src, file, line);
    EXPECT_EQ(file, c.file) << c.src;
    EXPECT_EQ(line, c.line) << c.src;
  }
}

// Bits are listed from the least significant up, but the text reads from the most significant
// down. So {10, 30} becomes "{flag, q[0]}", and {12, 11}, which does not ascend, is spelled bit by
// bit. In "mem" the offset 4 turns positions 1 and 2 into mem[6:5]. Bits of no signal give an
// empty text.
TEST(ImportNames, SignalOfBits) {
  tnetlist nl;
  nl.signals = {{"state", {10, 11, 12}, 0, "", 0},
                {"q", {10, 11, 12}, 0, "", 0},  // the same bits, a shorter name
                {"mem", {20, 21, 22, 23}, 4, "", 0},
                {"flag", {30}, 0, "", 0}};
  struct tcase {
    std::vector<int> bits;
    const char* signal;
  };
  const tcase cases[] = {
      {{10, 11, 12}, "q"},
      {{11}, "q[1]"},
      {{11, 12}, "q[2:1]"},
      {{21, 22}, "mem[6:5]"},  // the offset counts
      {{20, 21, 22, 23}, "mem"},
      {{10, 30}, "{flag, q[0]}"},  // most significant first
      {{12, 11}, "{q[1], q[2]}"},  // no run downwards
      {{99}, ""},
      {{}, ""},
  };
  for (const tcase& c : cases) {
    std::ostringstream bits;
    for (int b : c.bits) bits << b << " ";
    EXPECT_EQ(signal_of_bits(nl, c.bits), c.signal) << bits.str();
  }
}

TEST(ImportNames, BenchGatesKeepFullNamesLinesAndNets) {
  const std::string long_name = "P3_INSTQUEUE_REG_1__7_";  // 22 characters
  const std::string text =
      "INPUT(a)\nOUTPUT(z)\n" + long_name + " = DFF(d)\nd = NAND(a, " + long_name + ")\nz = BUFF(" + long_name + ")\n";
  tnetlist nl;
  std::string why;
  ASSERT_EQ(netlist_from_bench(text, "queue", nl, why), ERR_OK) << why;
  const tsource_names names = netlist_source_names(nl);
  ASSERT_EQ(names.elements(), 3u);
  const tnlowner& reg = nl.elements[0];
  EXPECT_NE(reg.name, long_name);  // the database keeps 20 characters
  // Entries are found by element id, not by name, because the stored name has been shortened.
  const tsource_entry* e = names.element(reg.id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name, long_name);
  EXPECT_EQ(e->line, 3);
  // The NAND's second input is the register's net, driven on line 3.
  const tsource_entry* b = names.port(nl.elements[1].in[1].id);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->name, "A2");
  EXPECT_EQ(b->signal, long_name);
  EXPECT_EQ(b->line, 3);
  EXPECT_EQ(names.port(nl.circuit.in[0].id)->line, 1);  // INPUT(a)
  // The text names no clock; the reader gives the flip-flop a second input on a net called CK.
  EXPECT_EQ(names.port(nl.elements[0].in[1].id)->signal, "CK");
}

class VerilogNames : public ::testing::Test {
 protected:
  // Skipping in SetUp keeps the test body from running, so a machine without Yosys reports a skip
  // and not a failed import.
  void SetUp() override {
    if (!yosys_available()) GTEST_SKIP() << "yosys is not installed";
  }
};

TEST_F(VerilogNames, ImportWritesPlacesAndSignals) {
  timport_options opt;
  opt.design = design("counter.v");
  opt.prefix = scratch("names_counter");
  opt.quiet = true;
  std::ostringstream out, err;
  ASSERT_EQ(import_design(opt, out, err), ERR_OK) << err.str();
  EXPECT_NE(out.str().find(opt.prefix + ".names"), std::string::npos) << out.str();
  // The names file and the database are read separately and matched by id, so both must come from
  // the same import, under the same prefix.
  tsource_names names;
  std::string why;
  ASSERT_EQ(read_source_names(opt.prefix + ".names", names, why), tnames_read::ok) << why;
  truua u;
  ASSERT_EQ(load_with_library(u, opt.prefix), ERR_OK);
  // The adder and the register, by the labels a report shows.
  std::vector<std::string> labels;
  for (const auto& [id, name] : u.ELN) labels.push_back(element_label(u, names, id));
  // Sorted so that the comparison does not depend on the order of the element ids.
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"$add at counter.v:6", "q at counter.v:4"}));
  // Every port has an entry; the register's output is the counter's bits.
  EXPECT_EQ(names.ports(), u.GN.size());
  // Without this flag the checks on Q would pass unnoticed if no gate had that name.
  bool found_q = false;
  for (const auto& [id, name] : u.GN) {
    const tsource_entry* p = names.port(id);
    ASSERT_NE(p, nullptr) << name;
    if (name == "Q") {
      found_q = true;
      EXPECT_EQ(port_label(u, names, id), "q");
      EXPECT_EQ(source_place(*p), "counter.v:2");
    }
  }
  EXPECT_TRUE(found_q);
}

}  // namespace
