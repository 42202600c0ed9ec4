// Element description files, exception lists and the penalty table.
#include "import/descriptions.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ruua.h"
#include "common/scratch.h"

using namespace std::string_literals;

// gtest finds this by the namespace of the argument type, so it stands outside the unnamed
// namespace below. It makes a failed comparison readable: the register DFF prints as reg [ [D->Q
// CLK="==^"] ]. The attribute is there because no direct call appears in the file.
[[maybe_unused]] static void PrintTo(const tels& e, std::ostream* os) {
  *os << (e.isreg ? "reg " : "") << (e.isinv ? "inv " : "") << '[';
  for (const tms& m : e.msv) {
    *os << " [" << m.from << "->" << m.to;
    for (const auto& [k, v] : m.mset) *os << " " << k << "=\"" << v << '"';
    *os << ']';
  }
  *os << " ]";
}

namespace {

// A directory of these tests, removed at exit.
const std::filesystem::path& scratch() {
  // The folder is made on the first call and the same path is returned afterwards, so files
  // written by different tests share it and a repeated name overwrites the earlier text.
  static const std::filesystem::path dir = ufm_test::scratch_folder("descriptions");
  return dir;
}

std::string write_text(const std::string& name, const std::string& text) {
  std::filesystem::path p = scratch() / name;
  // Binary mode brings carriage returns and NUL bytes to the file unchanged, which several tests
  // rely on. The temporary stream is closed at the end of this statement, so the text is complete
  // before a parser opens the path.
  std::ofstream(p, std::ios::binary) << text;
  return p.string();
}

// The two sides of the length limit: 20 characters must be accepted and 21 refused, for names and
// for condition values.
const std::string s20(20, 'n');
const std::string s21(21, 'n');

// The fields are the register flag, the inverter flag and the transfers, each with its source
// port, its target port and the control values under which it holds. The multiplexer passes A to Y
// when S is 0 and B when S is 1.
const tels DFF{true, false, {{"D", "Q", {{"CLK", "==^"}}}}};
const tels MUX{false, false, {{"A", "Y", {{"S", "0"}}}, {"B", "Y", {{"S", "1"}}}}};

// One object serves every parse of a test, so the loops below also check that nothing is carried
// over from the text parsed before.
class ParseVhc : public ::testing::Test {
 protected:
  truua u;
  // No parse can yield -1, so a count that the parser failed to set would be noticed.
  int fels = -1;

  terr parse(const std::string& text) { return u.parsevhc(write_text("elements.vhc", text), fels); }
};

TEST_F(ParseVhc, MultiplexerLine) {
  ASSERT_EQ(parse(R"(element("MUX", 'C', [[["A","Y"],["S",0]], [["B","Y"],["S",1]]]))"), ERR_OK);
  EXPECT_EQ(fels, 1);
  EXPECT_EQ(u.vhc, (tvhc{{"MUX", MUX}}));
}

// The same two descriptions however the records are laid out.
TEST_F(ParseVhc, LayoutDoesNotMatter) {
  // A record ends at the closing bracket of its transfer list. What follows on that line is
  // skipped, which is why a missing parenthesis does no harm and a second record on the line is
  // not counted.
  const std::string layouts[] = {
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): this layout is two lines
      "element(\"DFF\",'T',[[[\"D\",\"Q\"],[\"CLK\",==^]]])\n"
      "element(\"MUX\",'C',[[[\"A\",\"Y\"],[\"S\",0]],[[\"B\",\"Y\"],[\"S\",1]]])\n",
      // blanks and line ends before every token
      "\n\n  element\n(\t\"DFF\"\n,\n'T' , [ [ [ \"D\" , \"Q\" ] , [ \"CLK\" ,\n ==^] ] ]\n"
      "\t element ( \"MUX\" , 'C' ,\n [\n  [[\"A\",\"Y\"],[\"S\", 0]],\n  [[\"B\",\"Y\"],[\"S\",\t1]]\n ]\n\n\n",
      // CR LF line ends
      "element(\"DFF\",'T',[[[\"D\",\"Q\"],[\"CLK\",==^]]])\r\n"
      "element(\"MUX\",'C',[[[\"A\",\"Y\"],[\"S\",0]],[[\"B\",\"Y\"],[\"S\",1]]])\r\n",
      // remarks behind the list, a missing ")" and no line end at the end
      "element(\"DFF\",'T',[[[\"D\",\"Q\"],[\"CLK\",==^]]]) a register, \"quoted\" [x] 'y'\n"
      "element(\"MUX\",'C',[[[\"A\",\"Y\"],[\"S\",0]],[[\"B\",\"Y\"],[\"S\",1]]]",
      // a second record on the same line is part of the remark
      "element(\"DFF\",'T',[[[\"D\",\"Q\"],[\"CLK\",==^]]]) element(\"X\",'T',[[[\"D\",\"Q\"],[\"C\",1]]])\n"
      "element(\"MUX\",'C',[[[\"A\",\"Y\"],[\"S\",0]],[[\"B\",\"Y\"],[\"S\",1]]])\n",
  };
  for (const std::string& text : layouts) {
    EXPECT_EQ(parse(text), ERR_OK) << text;
    EXPECT_EQ(fels, 2) << text;
    EXPECT_EQ(u.vhc, (tvhc{{"DFF", DFF}, {"MUX", MUX}})) << text;
  }
}

// Empty quotes keep the kind of the record before (a dropped duplicate
// included); only a first record has none and is neither.
TEST_F(ParseVhc, KindOfEachRecord) {
  // E5 follows an inverter but has a kind of its own, the lower-case t, so it neither inherits nor
  // counts as a register. The second E1 is dropped as a description, yet E9 and EA take the
  // register kind from it rather than from E8.
  const std::string text =
      "element(\"E0\", '', [[[\"A\",\"Y\"],[\"S\",0]]])\n"
      "element(\"E1\", 'T', [[[\"A\",\"Y\"],[\"S\",0]]])\n"
      "element(\"E2\", '', [[[\"A\",\"Y\"],[\"S\",0]]])\n"
      "element(\"E3\", 'I', [[[\"A\",\"Y\"],[\"S\",0]]])\n"
      "element(\"E4\", '', [[[\"A\",\"Y\"],[\"S\",0]]])\n"
      "element(\"E5\", 't', [[[\"A\",\"Y\"],[\"S\",0]]])\n"
      "element(\"E6\", ' ', [[[\"A\",\"Y\"],[\"S\",0]]])\n"
      "element(\"E7\", 'C', [[[\"A\",\"Y\"],[\"S\",0]]])\n"
      "element(\"E8\", '', [[[\"A\",\"Y\"],[\"S\",0]]])\n"
      "element(\"E1\", 'T', [[[\"A\",\"Y\"],[\"S\",0]]])\n"
      "element(\"E9\", '', [[[\"A\",\"Y\"],[\"S\",0]]])\n"
      "element(\"EA\", '', [[[\"A\",\"Y\"],[\"S\",0]]])\n";
  ASSERT_EQ(parse(text), ERR_OK);
  // The repeated E1 is counted as a record read, so 12 records leave 11 descriptions.
  EXPECT_EQ(fels, 12);
  const std::pair<const char*, std::pair<bool, bool>> kinds[] = {
      {"E0", {false, false}}, {"E1", {true, false}},  {"E2", {true, false}},  {"E3", {false, true}},
      {"E4", {false, true}},  {"E5", {false, false}}, {"E6", {false, false}}, {"E7", {false, false}},
      {"E8", {false, false}}, {"E9", {true, false}},  {"EA", {true, false}},
  };
  // The size is settled first because the subscript below would insert a missing name with both
  // flags false, and that would pass for several of these kinds.
  ASSERT_EQ(u.vhc.size(), std::size(kinds));
  for (const auto& [name, kind] : kinds) {
    EXPECT_EQ(u.vhc[name].isreg, kind.first) << name;
    EXPECT_EQ(u.vhc[name].isinv, kind.second) << name;
  }
}

TEST_F(ParseVhc, ConditionValuesAreRawText) {
  // A value starts after the blanks behind the comma and runs to the closing bracket, so leading
  // blanks go and trailing ones stay: " 0 " becomes "0 ". A value of nothing but blanks becomes
  // empty, and a line end inside is kept.
  ASSERT_EQ(parse("element(\"E\", 'C', [[[\"A\",\"Y\"],[\"S\", 0 ],[\"T\",  a b\t],[\"S\",9],[\"U\", ],"
                  "[\"V\",x\ny],[\"W\"," +
                  s20 + "]]])"),
            ERR_OK);
  const tmset expected{{"S", "0 "}, {"T", "a b\t"}, {"U", ""}, {"V", "x\ny"}, {"W", s20}};
  ASSERT_EQ(u.vhc["E"].msv.size(), 1u);
  EXPECT_EQ(u.vhc["E"].msv[0].mset, expected);  // S keeps its first value
}

// Text mode: a carriage return before a line end is never seen; any other
// carriage return is text.
TEST_F(ParseVhc, CarriageReturnsBeforeLineEndsAreDropped) {
  // The last value has 19 letters, a carriage return and a line end, 21 bytes in the file. It is
  // accepted because the limit of 20 is applied after the carriage return has been dropped.
  ASSERT_EQ(parse("element(\"E\", 'C', [[[\"A\",\"Y\"],[\"S\",1\r\n],[\"T\",a\rb],"
                  "[\"W\"," +
                  std::string(19, 'n') + "\r\n]]])\r\n"),
            ERR_OK);
  const tmset expected{{"S", "1\n"}, {"T", "a\rb"}, {"W", std::string(19, 'n') + "\n"}};
  EXPECT_EQ(u.vhc["E"].msv.at(0).mset, expected);
}

TEST_F(ParseVhc, NamesOfTwentyCharactersAndBlanksInNames) {
  // The longest name is used in all four places that take one: type, source port, target port and
  // control. Blanks inside quotes belong to the name, also at its start, where an unquoted value
  // would lose them.
  const std::string n = s20;
  ASSERT_EQ(parse("element(\"" + n + "\",'T',[[[\"" + n + "\",\"" + n + "\"],[\"" + n +
                  "\",1]], "
                  "[[\" a b \",\"Y\"],[\"C K\",1]]])\n"),
            ERR_OK);
  EXPECT_EQ(u.vhc, (tvhc{{n, tels{true, false, {{n, n, {{n, "1"}}}, {" a b ", "Y", {{"C K", "1"}}}}}}}));
}

// The second record differs in kind, ports and conditions, so any merging of the two would show in
// the comparison. It still counts as read.
TEST_F(ParseVhc, RepeatedTypeKeepsTheFirstDescription) {
  ASSERT_EQ(parse("element(\"DFF\",'T',[[[\"D\",\"Q\"],[\"CLK\",==^]]])\n"
                  "element(\"DFF\",'I',[[[\"X\",\"Z\"],[\"C\",1]],[[\"Y\",\"Z\"],[\"C\",0]]])\n"),
            ERR_OK);
  EXPECT_EQ(fels, 2);
  EXPECT_EQ(u.vhc, (tvhc{{"DFF", DFF}}));
}

TEST_F(ParseVhc, NothingButBlanks) {
  for (const std::string text : {"", " ", "\n\n\t \r\n\f\v"}) {
    // An entry left from before must go even when the file holds no record: blank text is a valid
    // list of no descriptions, not an error.
    u.vhc["OLD"] = DFF;
    EXPECT_EQ(parse(text), ERR_OK);
    EXPECT_EQ(fels, 0);
    EXPECT_TRUE(u.vhc.empty());
  }
}

TEST_F(ParseVhc, ANewParseReplacesTheDescriptions) {
  ASSERT_EQ(parse("element(\"DFF\",'T',[[[\"D\",\"Q\"],[\"CLK\",==^]]])\n"), ERR_OK);
  ASSERT_EQ(parse("element(\"MUX\",'C',[[[\"A\",\"Y\"],[\"S\",0]],[[\"B\",\"Y\"],[\"S\",1]]])\n"), ERR_OK);
  EXPECT_EQ(u.vhc, (tvhc{{"MUX", MUX}}));
}

TEST_F(ParseVhc, FilesThatCannotBeOpened) {
  // A directory is treated like a missing file. In both cases the old descriptions and the old
  // count are cleared, so a caller cannot take them for the result of this parse.
  for (const std::string& name : {(scratch() / "missing.vhc").string(), scratch().string(), ""s}) {
    u.vhc["OLD"] = DFF;
    fels = 7;
    EXPECT_EQ(u.parsevhc(name, fels), ERR_OPEN) << name;
    EXPECT_EQ(fels, 0);
    EXPECT_TRUE(u.vhc.empty());
  }
}

// Every broken record stops the parse with ERR_FORMAT; it is counted, the
// good record before it is kept, the good one after it is never read.
TEST_F(ParseVhc, SyntaxErrors) {
  // The record before the broken one shows what is kept, and the one after it shows that the
  // parser does not look for a new start: H must never appear.
  const std::string good = "element(\"G\", 'T', [[[\"D\",\"Q\"],[\"CLK\",==^]]])\n";
  const std::string after = "\nelement(\"H\", 'T', [[[\"D\",\"Q\"],[\"CLK\",==^]]])\n";
  const std::string t = "[[[\"A\",\"Y\"],[\"S\",0]]]";  // a good transfer list
  struct tcase {
    const char* what;
    std::string record;
  };
  // Each entry departs from a valid record in the one way it names. The value of 20 characters and
  // a blank fails because trailing blanks belong to the value and make it 21 long. The entries
  // with NUL bytes need the s suffix, since a plain literal converted to a string would end at the
  // NUL.
  const tcase cases[] = {
      {"garbage", "hello world"},
      {"a remark line", "# element(\"A\", 'C', " + t + ")"},
      {"keyword in upper case", "ELEMENT(\"A\", 'C', " + t + ")"},
      {"keyword split", "ele ment(\"A\", 'C', " + t + ")"},
      {"keyword longer", "elements(\"A\", 'C', " + t + ")"},
      {"missing (", "element \"A\", 'C', " + t + ")"},
      {"type name unquoted", "element(A, 'C', " + t + ")"},
      {"type name of 21 characters", "element(\"" + s21 + "\", 'C', " + t + ")"},
      {"type name unterminated", "element(\"A, 'C', " + t + ")"},
      {"missing , after the type", "element(\"A\" 'C', " + t + ")"},
      {"; instead of ,", "element(\"A\"; 'C', " + t + ")"},
      {"kind unquoted", "element(\"A\", C, " + t + ")"},
      {"kind in double quotes", "element(\"A\", \"C\", " + t + ")"},
      {"kind of two characters", "element(\"A\", 'CC', " + t + ")"},
      {"kind unterminated", "element(\"A\", 'C, " + t + ")"},
      {"missing , after the kind", "element(\"A\", 'C' " + t + ")"},
      {"missing [ of the transfer list", "element(\"A\", 'C', [[\"A\",\"Y\"],[\"S\",0]])"},
      {"missing ] of the transfer list", "element(\"A\", 'C', [[[\"A\",\"Y\"],[\"S\",0]])"},
      {"list not closed before the next record", "element(\"A\", 'C', [[[\"A\",\"Y\"],[\"S\",0]]"},
      {"empty transfer list", "element(\"A\", 'C', [])"},
      {"trailing , in the transfer list", "element(\"A\", 'C', [[[\"A\",\"Y\"],[\"S\",0]],])"},
      {"missing , between transfers", "element(\"A\", 'C', [[[\"A\",\"Y\"],[\"S\",0]] [[\"B\",\"Y\"],[\"S\",1]]])"},
      {"transfer without conditions", "element(\"A\", 'C', [[[\"A\",\"Y\"]]])"},
      {"transfer with an empty condition", "element(\"A\", 'C', [[[\"A\",\"Y\"],[]]])"},
      {"transfer missing its port pair", "element(\"A\", 'C', [[[\"S\",0]]])"},
      {"port pair of one name", "element(\"A\", 'C', [[[\"A\"],[\"S\",0]]])"},
      {"missing , between the names", "element(\"A\", 'C', [[[\"A\" \"Y\"],[\"S\",0]]])"},
      {"from-name unquoted", "element(\"A\", 'C', [[[A,\"Y\"],[\"S\",0]]])"},
      {"from-name of 21 characters", "element(\"A\", 'C', [[[\"" + s21 + "\",\"Y\"],[\"S\",0]]])"},
      {"to-name of 21 characters", "element(\"A\", 'C', [[[\"A\",\"" + s21 + "\"],[\"S\",0]]])"},
      {"control name of 21 characters", "element(\"A\", 'C', [[[\"A\",\"Y\"],[\"" + s21 + "\",0]]])"},
      {"control name unquoted", "element(\"A\", 'C', [[[\"A\",\"Y\"],[S,0]]])"},
      {"value of 21 characters", "element(\"A\", 'C', [[[\"A\",\"Y\"],[\"S\"," + s21 + "]]])"},
      {"value of 20 characters and blanks", "element(\"A\", 'C', [[[\"A\",\"Y\"],[\"S\"," + s20 + " ]]])"},
      {"condition without value", "element(\"A\", 'C', [[[\"A\",\"Y\"],[\"S\"]]])"},
      {"missing , between conditions", "element(\"A\", 'C', [[[\"A\",\"Y\"],[\"S\",0] [\"T\",1]]])"},
      {"trailing , after a condition", "element(\"A\", 'C', [[[\"A\",\"Y\"],[\"S\",0],]])"},
      {"a lone NUL byte", "\0"s},
      {"NUL bytes in place of blanks", "element(\"A\",\0'C', "s + t + ")"},
      {"NUL byte in the keyword", "elem\0ent(\"A\", 'C', "s + t + ")"},
      {"NUL byte before the closing ]", "element(\"A\", 'C', [[[\"A\",\"Y\"],[\"S\",0]]\0])"s},
  };
  for (const tcase& c : cases) {
    EXPECT_EQ(parse(good + c.record + after), ERR_FORMAT) << c.what;
    // The count is 2, the good record and the broken one, so on an error it gives the position of
    // the record at fault.
    EXPECT_EQ(fels, 2) << c.what;
    EXPECT_EQ(u.vhc, (tvhc{{"G", DFF}})) << c.what;
  }
}

TEST_F(ParseVhc, BrokenRecordAfterTwoGoodOnes) {
  // The third record has a valid head but no transfer, so it fails only at its list. By then it
  // has been counted, and nothing of it may be entered.
  EXPECT_EQ(parse("element(\"DFF\",'T',[[[\"D\",\"Q\"],[\"CLK\",==^]]])\n"
                  "element(\"MUX\",'C',[[[\"A\",\"Y\"],[\"S\",0]],[[\"B\",\"Y\"],[\"S\",1]]])\n"
                  "element(\"NOT\",'I',[])\n"),
            ERR_FORMAT);
  EXPECT_EQ(fels, 3);
  EXPECT_EQ(u.vhc, (tvhc{{"DFF", DFF}, {"MUX", MUX}}));
}

// A file cut at any byte gives ERR_OK when the cut falls between records or
// behind a record's closing "]", and ERR_FORMAT counting the cut record
// otherwise; the records before the cut are always kept.
TEST_F(ParseVhc, TruncatedAtEveryByte) {
  struct trecord {
    // A cut in the lead or the tail must be harmless and a cut in the body an error, so the pieces
    // are kept apart to compute the expected result for any cut.
    std::string lead, body, tail;  // body runs from "element" to the closing "]"
  };
  const trecord records[] = {
      {"", "element(\"DFF\", 'T', [[[\"D\",\"Q\"],[\"CLK\",==^]]]", ")\n"},
      {"\n  ", "element(\"MUX\",'C',[[[\"A\",\"Y\"],[\"S\", 0 ]],\n  [[\"B\",\"Y\"],[\"S\",1],[\"E\",x]]]",
       ") two transfers\n"},
      {"\t", "element ( \"NOT\" , 'I' , [ [ [ \"A\" , \"Y\" ] , [ \"A\" , 1] ] ]", ")"},
  };
  std::string text;
  // Offsets into the joined text: the first byte of each body and the byte just behind its closing
  // bracket. The first body is 45 bytes long, giving start 0 and close 45.
  std::vector<std::size_t> start, close;
  for (const trecord& r : records) {
    text += r.lead;
    start.push_back(text.size());
    text += r.body;
    close.push_back(text.size());
    text += r.tail;
  }
  text += "\n\n";
  // The uncut text has to parse first, because its descriptions are the reference for the shorter
  // ones.
  ASSERT_EQ(parse(text), ERR_OK);
  const tvhc full = u.vhc;
  ASSERT_EQ(full.size(), std::size(records));

  // The bound is inclusive so that both the empty text and the complete one are tried.
  for (std::size_t k = 0; k <= text.size(); ++k) {
    std::size_t whole = 0;  // records complete within the cut
    bool inside = false;    // the cut falls inside a record's body
    for (std::size_t j = 0; j < start.size(); ++j) {
      if (close[j] <= k) ++whole;
      // Both comparisons are strict. With the first body at 0 to 45, a cut at 0 leaves nothing and
      // is fine, cuts at 1 to 44 break the record, and at 45 the closing bracket is in and the
      // record is whole.
      if (start[j] < k && k < close[j]) inside = true;
    }
    tvhc kept;
    for (const std::string name : {"DFF", "MUX", "NOT"}) {
      // The names are in file order, so adding them until the number of whole records is reached
      // gives exactly the records before the cut.
      if (kept.size() < whole) kept.emplace(name, full.at(name));
    }
    const terr e = parse(text.substr(0, k));
    EXPECT_EQ(e, inside ? ERR_FORMAT : ERR_OK) << "cut at " << k;
    EXPECT_EQ(fels, static_cast<int>(whole + (inside ? 1 : 0))) << "cut at " << k;
    EXPECT_EQ(u.vhc, kept) << "cut at " << k;
  }
}

TEST(GetMs, EntersOneCondition) {
  tms ms;
  // The three conditions are read from one stream, so each call must stop right behind its closing
  // bracket for the next to succeed.
  std::istringstream f("[\"S\", 0 ] [\"S\",1] [\"T\"," + s21 + "]");
  EXPECT_TRUE(get_ms(f, ms));
  EXPECT_TRUE(get_ms(f, ms));  // a repeated control keeps its first value
  // The value of 21 characters makes the call fail, and T must not be entered, not even shortened.
  EXPECT_FALSE(get_ms(f, ms));
  EXPECT_EQ(ms.mset, (tmset{{"S", "0 "}}));
  EXPECT_TRUE(ms.from.empty() && ms.to.empty());
}

TEST(GetMsv, AppendsOnlyCompleteTransfers) {
  // A transfer already in the list must survive success and failure alike, since new ones are
  // added behind it.
  const tms first{"X", "Z", {{"C", "1"}}};
  struct tcase {
    std::string input;
    bool result;
  };
  // In the failing cases with conditions, S has already been read when the error is met. The list
  // must still not grow, so a transfer may be appended only after its own closing bracket.
  const tcase cases[] = {
      {"[[\"A\",\"Y\"],[\"S\",0],[\"T\",1]]", true},
      {"[[\"A\",\"Y\"],[\"S\",0],[\"T\",1]", false},
      {"[[\"A\",\"Y\"],[\"S\",0],[\"T\",1", false},
      {"[[\"A\",\"Y\"],[\"S\",0];", false},
      {"[[\"A\",\"Y\"]]", false},
  };
  for (const tcase& c : cases) {
    tmsv msv{first};
    std::istringstream f(c.input);
    EXPECT_EQ(get_msv(f, msv), c.result) << c.input;
    if (c.result) {
      EXPECT_EQ(msv, (tmsv{first, tms{"A", "Y", {{"S", "0"}, {"T", "1"}}}})) << c.input;
    } else {
      EXPECT_EQ(msv, tmsv{first}) << c.input;
    }
  }
}

class ParseExc : public ::testing::Test {
 protected:
  truua u;

  terr parse(const std::string& text) { return u.parseexc(write_text("ports.exc", text)); }
};

TEST_F(ParseExc, Lists) {
  using tnames = texc;
  struct tcase {
    const char* what;
    std::string text;
    terr result;
    tnames exc;
  };
  // Names need no separator, and only blanks may stand between them. A quote left open at the end
  // of the file is no error and just loses that name, unlike in the element descriptions. Other
  // mistakes give ERR_FORMAT and keep the names read before them.
  const tcase cases[] = {
      {"one line", "\"CLK\" \"RST\"", ERR_OK, {"CLK", "RST"}},
      {"two lines", "\"CLK\"\n\"RST\"\n", ERR_OK, {"CLK", "RST"}},
      {"any blanks", "\t\r\n \"CLK\"\"RST\"\f\v\r\n", ERR_OK, {"CLK", "RST"}},
      {"repeated name", "\"CLK\" \"CLK\"", ERR_OK, {"CLK"}},
      {"blanks inside names", "\" C K \" \"a\nb\"", ERR_OK, {" C K ", "a\nb"}},
      {"empty name", "\"\"", ERR_OK, {""}},
      {"name of 20 characters", "\"" + s20 + "\"", ERR_OK, {s20}},
      {"empty file", "", ERR_OK, {}},
      {"only blanks", " \n\t\n", ERR_OK, {}},
      {"unterminated at the end", "\"CLK\" \"RS", ERR_OK, {"CLK"}},
      {"lone quote at the end", "\"CLK\" \"", ERR_OK, {"CLK"}},
      {"comma", "\"CLK\", \"RST\"", ERR_FORMAT, {"CLK"}},
      {"name of 21 characters", "\"CLK\" \"" + s21 + "\" \"RST\"", ERR_FORMAT, {"CLK"}},
      {"unquoted name", "CLK", ERR_FORMAT, {}},
      {"garbage after a name", "\"CLK\"x", ERR_FORMAT, {"CLK"}},
      {"remark", "\"CLK\" // clock", ERR_FORMAT, {"CLK"}},
      {"apostrophes", "'CLK'", ERR_FORMAT, {}},
      {"NUL byte between names", "\"CLK\" \0 \"RST\""s, ERR_FORMAT, {"CLK"}},
  };
  for (const tcase& c : cases) {
    // The old name appears in no expected list, so each case also checks that a parse starts from
    // an empty list, even one that fails.
    u.exc = {"OLD"};
    EXPECT_EQ(parse(c.text), c.result) << c.what;
    EXPECT_EQ(u.exc, c.exc) << c.what;
  }
}

TEST_F(ParseExc, FilesThatCannotBeOpened) {
  // As with the descriptions, failing to open clears the list instead of leaving the old names in
  // force.
  for (const std::string& name : {(scratch() / "missing.exc").string(), scratch().string()}) {
    u.exc = {"OLD"};
    EXPECT_EQ(u.parseexc(name), ERR_OPEN) << name;
    EXPECT_TRUE(u.exc.empty());
  }
}

// Cut anywhere, a list stays valid: the names closed before the cut are read
// and a name cut open is dropped.
TEST_F(ParseExc, TruncatedAtEveryByte) {
  const std::string text = "  \"CLK\" \"RST\"\n\t\"EN_1\"  \n\"A B\"\n";
  for (std::size_t k = 0; k <= text.size(); ++k) {
    // The expected names are worked out separately by pairing quotes. A name enters only at its
    // second quote: CLK is quoted at offsets 2 and 6, so a cut at 6 gives no name and a cut at 7
    // gives CLK.
    texc expected;
    std::size_t open = std::string::npos;
    for (std::size_t i = 0; i < k; ++i) {
      if (text[i] != '"') continue;
      if (open == std::string::npos) {
        open = i;
      } else {
        expected.insert(text.substr(open + 1, i - open - 1));
        open = std::string::npos;
      }
    }
    EXPECT_EQ(parse(text.substr(0, k)), ERR_OK) << "cut at " << k;
    EXPECT_EQ(u.exc, expected) << "cut at " << k;
  }
}

// A key that was never set reads as 0, even between two that were, and negative values are kept as
// they are. Setting 5 again replaces 3 by 9 instead of adding to it, and clearing brings both keys
// back to 0.
TEST(Penalty, ZeroUntilSetAndTheLastValueWins) {
  tpenalty p;
  EXPECT_EQ(p.get(5), 0);
  p.set(5, 3);
  p.set(7, -2);
  p.set(5, 9);
  EXPECT_EQ(p.get(5), 9);
  EXPECT_EQ(p.get(7), -2);
  EXPECT_EQ(p.get(6), 0);
  p.clear();
  EXPECT_EQ(p.get(5), 0);
  EXPECT_EQ(p.get(7), 0);
}

}  // namespace
