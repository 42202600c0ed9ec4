// The .bench reader: the netlist it builds, the database it writes and the
// errors of malformed files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/bench_reader.h"
#include "frontend/frontend_fixture.h"

namespace {

using frontend_test::scratch;

// Covers mixed-case gate names, use before definition (d1 feeds q1 three lines above its own gate)
// and a comment after a gate. The checks below index elements in file order: q1, q2, d1, n3, z are
// 0 to 4.
const char* kSmall =
    "# two flip-flops\n"
    "INPUT(a)\n"
    "OUTPUT(z)\n"
    "q1 = DFF(d1)\n"
    "q2 = dff(n3)\n"
    "d1 = NAND(a, q2, q1)\n"
    "n3 = not(q1)   # trailing comment\n"
    "z = BUFF(q2)\n";

TEST(BenchReader, OneElementPerGateAndFlipFlop) {
  tnetlist nl;
  std::string why;
  ASSERT_EQ(netlist_from_bench(kSmall, "small", nl, why), ERR_OK) << why;
  EXPECT_EQ(nl.circuit.name, "small");
  // Each of the five assignments makes an element; the INPUT and OUTPUT lines make none.
  ASSERT_EQ(nl.elements.size(), 5u);
  EXPECT_EQ(nl.registers, 2u);
  EXPECT_EQ(nl.elements[0].name, "q1");
  EXPECT_EQ(nl.elements[0].type, "DFF");
  // The input count becomes part of the type: d1 has three inputs, so NAND turns into NAND3 with
  // ports up to A3, while the one-input NOT keeps its plain name.
  EXPECT_EQ(nl.elements[2].type, "NAND3");
  ASSERT_EQ(nl.elements[2].in.size(), 3u);
  EXPECT_EQ(nl.elements[2].in[2].name, "A3");
  EXPECT_EQ(nl.elements[3].type, "NOT");
  // The implied clock: one more circuit input, wired to both CLK ports.
  ASSERT_EQ(nl.circuit.in.size(), 2u);
  EXPECT_EQ(nl.circuit.in[1].name, "CK");
  const tid ck = nl.circuit.in[1].id;
  for (int r : {0, 1}) {
    const tnlgate& clk = nl.elements[static_cast<std::size_t>(r)].in[1];
    EXPECT_EQ(clk.name, "CLK");
    // record_of is indexed by gate id and holds record numbers counted from 1, hence the
    // subtraction before indexing records. The clock is wired when the record of a CLK port also
    // lists the id of the CK input.
    const auto& list = nl.records[static_cast<std::size_t>(nl.record_of[static_cast<std::size_t>(clk.id)] - 1)];
    EXPECT_NE(std::find(list.begin(), list.end(), ck), list.end());
  }
  // A NAND input reaches Y only while the others are 1, so the transfer from A1 must carry A2 = 1
  // and A3 = 1 as its conditions.
  EXPECT_NE(bench_descriptions(nl).find("element(\"NAND3\", 'I', [[[\"A1\",\"Y\"],[\"A2\",1],[\"A3\",1]]"),
            std::string::npos);
}

// Every description written parses, gates of one input included (a
// transfer needs a condition).
TEST(BenchReader, EveryDescriptionParses) {
  tnetlist nl;
  std::string why;
  // Six gates of six different kinds, so the map of descriptions must end with six entries;
  // NAND(a) and OR(q) are the one-input cases with no other input to put a condition on.
  ASSERT_EQ(netlist_from_bench("INPUT(a)\nOUTPUT(z)\nq = DFF(y)\ny = NAND(a)\nx = OR(q)\nw = XOR(x, q, a)\n"
                               "v = BUFF(w)\nz = NOT(v)\n",
                               "g", nl, why),
            ERR_OK)
      << why;
  const std::string file = scratch("one_input.vhc");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before parsevhc opens it.
  std::ofstream(file) << bench_descriptions(nl);
  truua u;
  int records = 0;
  EXPECT_EQ(u.parsevhc(file, records), ERR_OK) << bench_descriptions(nl);
  EXPECT_EQ(u.vhc.size(), 6u);
}

TEST(BenchReader, UndrivenSignalBecomesAnInputAndTheClockAvoidsTakenNames) {
  tnetlist nl;
  std::string why;
  // The signal free is read but neither declared nor driven, so it becomes an input after the
  // declared CK. The implied clock comes last, and as CK is taken it is named CK_1.
  ASSERT_EQ(netlist_from_bench("INPUT(CK)\nq = DFF(x)\nx = AND(q, free)\n", "u", nl, why), ERR_OK) << why;
  ASSERT_EQ(nl.circuit.in.size(), 3u);
  EXPECT_EQ(nl.circuit.in[1].name, "free");
  EXPECT_EQ(nl.circuit.in[2].name, "CK_1");
  EXPECT_EQ(nl.notes.size(), 1u);
}

TEST(BenchReader, MalformedFilesAreRefusedWithTheirLine) {
  struct tcase {
    std::string text;
    const char* why;
  };
  const tcase cases[] = {
      {"INPUT(a)\nb = AND(a, a", "line 2: expected name = GATE(inputs)"},  // cut off
      {std::string("INPUT(a)\n\x89PNG\r\n\x1a\n\0\xff", 15), "line 2: expected"},
      {"INPUT(a)\nb = AND(a, " + std::string(2u << 20, 'a') + ")\nc = AND(a, b, )\n",
       "line 3: expected name = GATE(inputs)"},  // after a line of 2 MB
      {"INPUT(a\n", "line 1: expected"},
      {"INPUT(a)\nFOO(a)\n", "line 2: expected INPUT(name) or OUTPUT(name)"},
      {"INPUT(a)\n\nb = MUX(a, a)\n", "line 3: unknown gate type MUX"},
      {"INPUT(a)\nb = DFF(a, a)\n", "line 2: DFF takes one input, not 2"},
      {"INPUT(a)\nb = NOT()\n", "line 2: expected name = GATE(inputs)"},
      {"INPUT(a)\nb = AND(a, )\n", "line 2: expected name = GATE(inputs)"},
      {"INPUT(a)\n = AND(a, a)\n", "line 2: the signal before"},
      {"INPUT(a)\nb = AND(a, a)\nb = OR(a, a)\n", "line 3: signal b is driven already (line 2)"},
      {"INPUT(a)\na = NOT(a)\n", "line 2: signal a is driven already (line 1)"},
      {"INPUT(a)\nb = AND(a, (a))\n", "line 2: expected name = GATE(inputs)"},
      {"INPUT(a)\nb = AND a, a\n", "line 2: expected name = GATE(inputs)"},
      {"OUTPUT(a b)\n", "line 1: expected"},
  };
  for (const tcase& c : cases) {
    tnetlist nl;
    std::string why;
    EXPECT_EQ(netlist_from_bench(c.text, "u", nl, why), ERR_FORMAT) << c.text;
    // Searching backwards from position 0 can match only at the start, so each expected text may
    // be just the beginning of the message but must include the right line number.
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.text << " gave: " << why;
  }
}

TEST(BenchImport, WritesADatabaseTheLoaderReadsAndNothingForABadFile) {
  std::string bench = scratch("small.bench");
  {
    // The inner block closes the stream, so the whole text is on disk before import_design reads
    // it.
    std::ofstream f(bench);
    f << kSmall;
  }
  timport_options opt;
  opt.design = bench;
  opt.prefix = scratch("small");
  std::ostringstream out, err;
  ASSERT_EQ(import_design(opt, out, err), ERR_OK) << err.str();
  truua u;
  int fels = 0;
  ASSERT_EQ(u.parsevhc(opt.prefix + ".vhc", fels), ERR_OK);
  ASSERT_EQ(u.parseexc(opt.prefix + ".exc"), ERR_OK);
  tdbfiles db = dbfile_names(opt.prefix);
  int nprv = 0, nbrn = 0;
  ASSERT_EQ(u.LoadUUA(db.prv, db.brn, db.spj, db.spi, nprv, nbrn), ERR_OK);
  EXPECT_EQ(u.E.size(), 5u);
  // The two registers are q1 and q2; the other three of the five elements are gates.
  EXPECT_EQ(u.R.size(), 2u);
  EXPECT_EQ(u.INV.size(), 2u);  // NAND3 and NOT
  // The clock ports are kept out of the data paths.
  for (tid r : u.R) {
    tid clk = frontend_test::gate(u, u.ELN.at(r), "CLK");
    EXPECT_TRUE(u.CI.contains(clk));
  }

  std::string bad = scratch("bad.bench");
  {
    std::ofstream f(bad);
    f << "INPUT(a)\nb = FOO(a)\n";
  }
  opt.design = bad;
  // A prefix of its own is needed: under the first one the files of the successful import would
  // still exist, and the checks for missing files below would fail.
  opt.prefix = scratch("bad");
  std::ostringstream out2, err2;
  EXPECT_EQ(import_design(opt, out2, err2), ERR_FORMAT);
  EXPECT_NE(err2.str().find("line 2: unknown gate type FOO"), std::string::npos) << err2.str();
  EXPECT_FALSE(std::filesystem::exists(dbfile_names(opt.prefix).prv));
  EXPECT_FALSE(std::filesystem::exists(opt.prefix + ".vhc"));
}

}  // namespace
