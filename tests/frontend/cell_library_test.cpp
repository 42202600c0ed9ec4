// The shipped cell library: it parses with the project's own readers, its
// registers, inverters and transfers are what the cells do, and every port
// it names is a port of the Yosys cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>

#include "frontend_fixture.h"

using namespace frontend_test;

namespace {

// Reads the library and its exception list anew for each test. GoogleTest builds a fresh fixture
// object per test, so a test may change u, as the last one does by erasing entries, without
// affecting the others.
class CellLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(u.parsevhc(default_cell_library(), fels), ERR_OK);
    // The exception list lies beside the library under the same name, with .exc as its extension.
    // A fatal failure here keeps the test body from running on a half-loaded library.
    ASSERT_EQ(u.parseexc(std::filesystem::path(default_cell_library()).replace_extension(".exc").string()), ERR_OK);
  }
  // The condition of `control` on the first transfer from `from` of `type`.
  std::string condition(const std::string& type, const std::string& from, const std::string& control) const {
    // The first transfer with a matching source decides, even when it lacks the control; later
    // ones from the same port are not looked at. The two bracketed results tell a missing
    // condition from a missing transfer. The type must exist, since at() throws otherwise.
    for (const tms& t : u.vhc.at(type).msv) {
      if (t.from == from) return t.mset.count(control) ? t.mset.at(control) : "(none)";
    }
    return "(no transfer)";
  }
  truua u;
  int fels = 0;
};

TEST_F(CellLibrary, EveryRecordParses) {
  std::size_t lines = 0;
  std::istringstream text(read_text(default_cell_library()));
  for (std::string line; std::getline(text, line);) lines += line.empty() ? 0 : 1;
  // Each non-empty line must hold one record. The map keeps one entry per type, so a repeated type
  // would leave it smaller than the line count.
  EXPECT_EQ(static_cast<std::size_t>(fels), lines);
  EXPECT_EQ(u.vhc.size(), lines);  // no type twice
  EXPECT_EQ(u.exc, (texc{"CLK", "ARST", "SRST", "SET", "CLR", "ALOAD"}));
}

TEST_F(CellLibrary, RegistersInvertersAndTransfersAreThoseOfTheCells) {
  struct tcase {
    const char* type;
    bool reg, inv;
    const char* from;
    const char* to;  // "" for no transfer from `from`
    const char* control;
    const char* value;
  };
  // The value is what the control must be for data to pass, so it is the inactive level of a
  // reset: 0 for $adff, but 1 for $adff_pn, whose second letter makes the reset active low. For
  // arithmetic it is the neutral operand: adding 0 or multiplying by 1 leaves the other input
  // unchanged.
  const tcase cases[] = {
      {"$dff", true, false, "D", "Q", "CLK", "==^"},
      {"$dff_n", true, false, "D", "Q", "CLK", "==v"},
      {"$adff", true, false, "D", "Q", "ARST", "0"},
      {"$adff_pn", true, false, "D", "Q", "ARST", "1"},
      {"$adffe_npn", true, false, "D", "Q", "EN", "0"},
      {"$sdffce_npp", true, false, "D", "Q", "CLK", "==v"},
      {"$dffsre_ppnp", true, false, "D", "Q", "CLR", "~0"},
      {"$aldff", true, false, "AD", "Q", "ALOAD", "1"},
      {"$dlatch_n", true, false, "D", "Q", "EN", "0"},
      {"$dlatchsr", true, false, "D", "Q", "SET", "0"},
      {"$sr_nn", true, false, "SET", "", "", ""},
      {"$not", false, true, "A", "Y", "A", "x"},
      {"$mux", false, false, "A", "Y", "S", "0"},
      {"$mux", false, false, "B", "Y", "S", "1"},
      {"$pmux", false, false, "B", "Y", "S", "onehot"},
      {"$add", false, false, "B", "Y", "A", "0"},
      {"$sub", false, false, "A", "Y", "B", "0"},
      {"$sub", false, false, "B", "", "", ""},
      {"$and", false, false, "A", "Y", "B", "~0"},
      {"$mul", false, false, "A", "Y", "B", "1"},
      {"$shr", false, false, "A", "Y", "B", "0"},
      {"$pos", false, false, "A", "Y", "A", "x"},
      {"$eq", false, false, "A", "", "", ""},
      {"$reduce_or", false, false, "A", "", "", ""},
      {"$logic_not", false, false, "A", "", "", ""},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.from);
    ASSERT_TRUE(u.vhc.count(c.type));
    const tels& d = u.vhc.at(c.type);
    EXPECT_EQ(d.isreg, c.reg);
    EXPECT_EQ(d.isinv, c.inv);
    const tms* first = nullptr;
    for (const tms& t : d.msv) {
      // Keeps the earliest match, the same transfer that condition() picks, so the target port and
      // the condition are checked on one and the same transfer.
      if (t.from == c.from && !first) first = &t;
    }
    if (*c.to == '\0') {
      EXPECT_EQ(first, nullptr);
      // With no transfer there is neither a target nor a condition to compare, and first is null
      // here.
      continue;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->to, c.to);
    EXPECT_EQ(condition(c.type, c.from, c.control), c.value);
  }
}

TEST_F(CellLibrary, EveryPolarityOfEveryRegisterHasARecord) {
  // The number is how many polarity letters a type has, and each type needs 2^n records: $dff 2,
  // $dffsre 16, and 92 over the whole table.
  const std::map<std::string, int> registers = {
      {"$dff", 1},    {"$dffe", 2},   {"$adff", 2},    {"$adffe", 3},    {"$sdff", 2},
      {"$sdffe", 3},  {"$sdffce", 3}, {"$dffsr", 3},   {"$dffsre", 4},   {"$aldff", 2},
      {"$aldffe", 3}, {"$dlatch", 1}, {"$adlatch", 2}, {"$dlatchsr", 3}, {"$sr", 2},
  };
  for (const auto& [type, n] : registers) {
    ASSERT_TRUE(is_register_cell(type)) << type;
    for (int bits = 0; bits < (1 << n); ++bits) {
      std::string name = type;
      // A set bit stands for p and the highest bit gives the first letter. All bits set is the
      // plain name without a suffix: for $adff, bits 0, 1 and 2 give $adff_nn, $adff_np and
      // $adff_pn, and 3 gives $adff.
      if (bits != (1 << n) - 1) {
        name += "_";
        for (int k = n - 1; k >= 0; --k) name += (bits >> k & 1) ? 'p' : 'n';
      }
      ASSERT_TRUE(u.vhc.count(name)) << name;
      EXPECT_TRUE(u.vhc.at(name).isreg) << name;
      // A falling clock edge is the transfer condition exactly when the
      // clock's polarity letter is n.
      if (type.find("latch") == std::string::npos && type != "$sr") {
        // The clock's letter comes first, so it is bit n - 1. With n = 2, bits 1 is _np and
        // falling, while bits 2 is _pn and rising.
        bool falling = bits != (1 << n) - 1 && !(bits >> (n - 1) & 1);
        EXPECT_EQ(condition(name, "D", "CLK"), falling ? "==v" : "==^") << name;
      }
    }
  }
}

// The ports of every cell type in the library, as Yosys names them (the
// joins are the import's own elements).
TEST_F(CellLibrary, EveryNameIsAPortOfTheYosysCell) {
  if (!yosys_available()) GTEST_SKIP() << "yosys is not installed";
  const std::regex suffix(R"(_[pn]+$)");
  std::map<std::string, std::string> base;  // library type -> Yosys type
  std::set<std::string> bases;
  std::erase_if(u.vhc, [](const auto& entry) { return entry.first.rfind("$join", 0) == 0; });
  for (const auto& [type, d] : u.vhc) {
    // Only registers carry polarity suffixes, so $adff_pn is looked up as $adff and other names
    // stay whole.
    std::string b = d.isreg ? std::regex_replace(type, suffix, "") : type;
    base[type] = b;
    bases.insert(b);
  }
  std::string script;
  for (const std::string& b : bases) script += "help " + b + "; ";
  // The single quotes keep the shell from expanding the $ that begins each type name.
  std::string cmd = "yosys -Q -p '" + script + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[4096];
  // fread does not end the buffer with a null character, so the count goes along with each append.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  ::pclose(p);

  std::map<std::string, std::set<std::string>> ports;  // "    $add (A, B, Y)"
  // The whole line must match: indentation, a type name and its ports in parentheses. Other lines
  // of the help text are passed over.
  const std::regex header(R"(^\s+(\$\w+) \(([^)]*)\)\s*$)");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, header)) continue;
    std::istringstream names(m[2].str());
    // Skipping white space before each name drops the blank after a comma, so "A, B, Y" gives A, B
    // and Y.
    for (std::string n; std::getline(names >> std::ws, n, ',');) ports[m[1].str()].insert(n);
  }
  for (const auto& [type, d] : u.vhc) {
    const std::string& b = base[type];
    // Checked before the lookup below, because operator[] would silently add an empty port set for
    // an unknown type.
    ASSERT_TRUE(ports.count(b)) << "Yosys does not know " << b;
    const std::set<std::string>& known = ports[b];
    for (const tms& t : d.msv) {
      EXPECT_TRUE(known.count(t.from)) << type << " " << t.from;
      EXPECT_TRUE(known.count(t.to)) << type << " " << t.to;
      for (const auto& [control, value] : t.mset) EXPECT_TRUE(known.count(control)) << type << " " << control;
    }
  }
}

}  // namespace
