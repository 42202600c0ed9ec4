// Loading model files: sections and keys, the listing of keys, result codes,
// and what the model holds afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "model_testing.h"

namespace {

using ufm_test::describe_difference;
using ufm_test::load_path;
using ufm_test::load_text;
using ufm_test::sample_model;
using ufm_test::scratch_path;
using ufm_test::sections_except;
using ufm_test::write_file;

// The listing the reader gives for sections met in the order given.
std::string listing(std::initializer_list<std::string_view> keys) {
  std::string s;
  for (std::string_view k : keys) s += "parsing token: " + std::string(k) + "\n";
  return s;
}

std::string full_listing() {
  std::string s;
  for (std::string_view k : kFieldKeys) s += "parsing token: " + std::string(k) + "\n";
  return s;
}

// A section's value for each field type: fills `v` with what it reads as.
std::string sample_value(std::string& v) {
  v = "D";
  return "\"D\"";
}
std::string sample_value(telset& v) {
  v = {3, 7};
  return "3,7,.";
}
std::string sample_value(tgnames& v) {
  v = {{5, "n"}};
  return "5-\"n\";.";
}
std::string sample_value(tidintmap& v) {
  v = {{11, 8}};
  return "11-8;.";
}
std::string sample_value(tidsetmap& v) {
  v = {{12, {1, 2}}};
  return "12-1,2,.;.";
}
std::string sample_value(tmi& v) {
  v.insert({{1, 2}, {{3, "==^"}}});
  return "1,2-3=\"==^\",.;.";
}
std::string sample_value(tpairset& v) {
  v = {{1, 3}};
  return "1,3;.";
}
std::string sample_value(tpairstrmap& v) {
  v = {{{1, 7}, "c"}};
  return "1,7-\"c\";.";
}
std::string sample_value(tro& v) {
  v.insert({{1, 8}, {1, 8}});
  return "1,8-1,8,.;.";
}
std::string sample_value(tdelta& v) {
  v = {{{1, 9}, 3}};
  return "1,9-3;.";
}

TEST(LoadSections, EachKeyFillsItsFieldAndNoOther) {
  for_each_field([](const auto& field) {
    tuua want;
    const std::string value = sample_value(field.of(want));
    const std::string key(field.key);
    auto r = load_text(sections_except({field.key}) + "$" + key + ": " + value + "\n");
    EXPECT_EQ(r.code, ERR_OK) << key;
    EXPECT_TRUE(r.model == want) << key << "\n" << describe_difference(r.model, want);
  });
}

TEST(LoadSections, HandWrittenFileInFreeOrder) {
  auto r = load_path(std::string(UFM_SOURCE_DIR) + "/tests/model/fixtures/free_form.ufm");
  ASSERT_EQ(r.code, ERR_OK) << r.out;
  tuua want;
  want.name = "two\nlines \"quoted\" # not a comment $E: 9,.";
  want.E = {1, 2};
  want.R = {1};
  want.ELN = {{1, "reg"}, {2, "and"}};
  want.ELT = {{1, "dff"}, {2, "and2"}};
  want.PI = {20};
  want.PO = {21};
  want.INP = {3, 5, 6};
  want.OUTP = {4, 7};
  want.CI = {8};
  want.P = {3, 4, 5, 6, 7, 8};
  want.GN = {{3, "D"}, {4, "Q"}, {5, "A"}, {6, "B"}, {7, "Y"}, {8, "CLK"}, {20, "in"}, {21, "out"}};
  want.WIDTH = {{3, 8}, {4, 8}, {20, 8}};
  want.PSI = {{1, {3, 4, 8}}, {2, {5, 6, 7}}};
  want.V = {{3, {3, 7}}, {4, {4, 5, 21}}, {6, {6, 20}}};
  want.MI.insert({{3, 4}, {{8, "==^"}}});
  want.C = {{4, 5}, {4, 21}, {7, 3}, {20, 6}};
  want.M = {{3, 4}, {5, 7}, {6, 7}};
  want.I = {{3, 4}, {5, 7}};
  want.RO.insert({{4, 3}, {4, 5, 7, 3}});
  want.RO.insert({{4, 3}, {4, 3}});
  want.DELTA = {{{3, 4}, 1}, {{4, 3}, 2}, {{4, 4}, 0}, {{7, 4}, kNoPath}};
  want.TDR = {{3, {}}};
  want.SCAN = {1};
  EXPECT_TRUE(r.model == want) << describe_difference(r.model, want);
  EXPECT_EQ(r.out, listing({"NAME", "E",  "R",     "INV",   "UNUSED", "ELN", "ELT", "PI",  "PO",   "INP",  "OUTP", "CI",
                            "P",    "GN", "WIDTH", "PSI",   "V",      "MI",  "C",   "M",   "I",    "II",   "E",    "EG",
                            "PG",   "CG", "RO",    "DELTA", "TDR",    "TRV", "TIR", "TOR", "SCAN", "notes"}));
}

TEST(LoadSections, ListsEveryKeyMetAndNothingBeforeAFailedStart) {
  auto r = load_text(sections_except());
  EXPECT_EQ(r.code, ERR_OK);
  EXPECT_EQ(r.out, full_listing());

  // The line of a section stands even when its value then fails; nothing
  // after the failure is read or listed.
  r = load_text("$E: 1,2,.\n$R: 1,0,.\n$INV: 3,.\n");
  EXPECT_EQ(r.code, ERR_FORMAT);
  EXPECT_EQ(r.out, listing({"E", "R"}));
  EXPECT_EQ(r.model.E, (telset{1, 2}));
  EXPECT_EQ(r.model.R, (telset{1}));  // read before the failure: stays
  EXPECT_TRUE(r.model.INV.empty());

  for (const char* bad : {"E: 1,.", "$: 1,.", "$E 1,.", "$E;", "$", "x$E: 1,."}) {
    r = load_text(bad);
    EXPECT_EQ(r.code, ERR_FORMAT) << bad;
    EXPECT_EQ(r.out, "") << bad;
  }
}

TEST(LoadSections, NameStrings) {
  struct tcase {
    std::string value;
    terr code;
    std::string name;
  };
  const tcase cases[] = {
      {"\"a\"\"b\"", ERR_OK, "a\"b"},
      {"\"\"", ERR_OK, ""},
      {"\"a\nb # c $E: 1,. ,=-;:. \r\t\"", ERR_OK, "a\nb # c $E: 1,. ,=-;:. \r\t"},
      {"# a comment first\n  \"x\"", ERR_OK, "x"},
      {"D", ERR_FORMAT, ""},
      {"\"D", ERR_FORMAT, "D"},
      {"", ERR_FORMAT, ""},
  };
  for (const tcase& c : cases) {
    auto r = load_text(sections_except({"NAME"}) + "$NAME: " + c.value);
    EXPECT_EQ(r.code, c.code) << c.value;
    if (c.code == ERR_OK) {
      EXPECT_EQ(r.model.name, c.name) << c.value;
    }
  }
}

TEST(LoadSections, KeysAreComparedExactly) {
  struct tcase {
    std::string text;  // added to every section but E
    terr code;
    std::string key;  // as listed
    telset E;
  };
  const tcase cases[] = {
      {"$E: 1,.", ERR_OK, "E", {1}},
      {"$ \n\t E: 1,.", ERR_OK, "E", {1}},
      {"$# a comment\n E: 1,.", ERR_OK, "E", {1}},
      {"$E : 1,.", ERR_INCOMPLETE, "E ", {}},
      {"$E\n: 1,.", ERR_INCOMPLETE, "E\n", {}},
      {"$e: 1,.", ERR_INCOMPLETE, "e", {}},
      {"$E# a comment\n: 1,.", ERR_INCOMPLETE, "E# a comment\n", {}},
      {"$E : 1,.\n$E: 2,.", ERR_OK, "E ", {2}},
      {"$ELN2: 1,.", ERR_INCOMPLETE, "ELN2", {}},
  };
  for (const tcase& c : cases) {
    auto r = load_text(sections_except({"E"}) + c.text);
    EXPECT_EQ(r.code, c.code) << c.text;
    EXPECT_EQ(r.model.E, c.E) << c.text;
    EXPECT_NE(r.out.find("parsing token: " + c.key + "\n"), std::string::npos) << c.text << "\n" << r.out;
  }
}

TEST(LoadSections, UnknownSectionsAreSkippedToTheNextSingleDollar) {
  struct tcase {
    std::string text;  // follows every section but E
    terr code;
    telset E;
    std::string listed;  // lines after the complete listing but E
  };
  const tcase cases[] = {
      {"$X: anything 1,2;. \"str\" # c\n$E: 1,.", ERR_OK, {1}, listing({"X", "E"})},
      {"$X:$E: 1,.", ERR_OK, {1}, listing({"X", "E"})},
      // a doubled dollar sign is passed over, also with white space between
      {"$X: a $$E: 1,. $E: 2,.", ERR_OK, {2}, listing({"X", "E"})},
      {"$X: a $ \n $E: 1,. $E: 2,.", ERR_OK, {2}, listing({"X", "E"})},
      {"$X: a $$$E: 1,.", ERR_OK, {1}, listing({"X", "E"})},
      {"$X: a $$$$E: 1,.", ERR_INCOMPLETE, {}, listing({"X"})},
      // strings and comments are not recognised while skipping
      {"$X: \"a $E: 1,.\" ,.", ERR_FORMAT, {1}, listing({"X", "E"})},
      {"$X: # $E: 1,.\n", ERR_OK, {1}, listing({"X", "E"})},
      // the next section may fail like any other
      {"$X: a $E 1,.", ERR_FORMAT, {}, listing({"X"})},
      {"$X: a $", ERR_INCOMPLETE, {}, listing({"X"})},
      {"$X: a", ERR_INCOMPLETE, {}, listing({"X"})},
      {"$X:", ERR_INCOMPLETE, {}, listing({"X"})},
      {"$X: a $#\n E: 1,.", ERR_OK, {1}, listing({"X", "E"})},
  };
  const std::string before = sections_except({"E"});
  const std::string before_listed = full_listing().replace(full_listing().find("parsing token: E\n"), 17, "");
  for (const tcase& c : cases) {
    auto r = load_text(before + c.text);
    EXPECT_EQ(r.code, c.code) << c.text;
    EXPECT_EQ(r.model.E, c.E) << c.text;
    EXPECT_EQ(r.out, before_listed + c.listed) << c.text;
  }

  // An unknown section is no failure: with every section present the load succeeds.
  auto r = load_text(sections_except() + "$notes: free text, 1 2 3 \"");
  EXPECT_EQ(r.code, ERR_OK);
}

TEST(LoadSections, RepeatedSectionReplacesTheEarlierValue) {
  auto r = load_text(sections_except() + "$E: 1,2,.\n$GN: 1-\"a\";2-\"b\";.\n$RO: 1,2-1,2,.;.\n" +
                     "$E: 3,.\n$GN: 2-\"c\";.\n$RO: .\n$NAME: \"second\"");
  EXPECT_EQ(r.code, ERR_OK);
  EXPECT_EQ(r.model.E, (telset{3}));
  EXPECT_EQ(r.model.GN, (tgnames{{2, "c"}}));
  EXPECT_TRUE(r.model.RO.empty());
  EXPECT_EQ(r.model.name, "second");
}

TEST(LoadSections, OnlyTheSectionsMetAreReplaced) {
  const tuua before = sample_model();
  auto r = load_text("$E: 9,.\n$MI: .\n$NAME: \"n\"\n", before);
  EXPECT_EQ(r.code, ERR_INCOMPLETE);
  tuua want = before;
  want.E = {9};
  want.MI.clear();
  want.name = "n";
  EXPECT_TRUE(r.model == want) << describe_difference(r.model, want);

  // A complete file replaces everything.
  r = load_text(sections_except(), before);
  EXPECT_EQ(r.code, ERR_OK);
  EXPECT_TRUE(r.model == tuua{});
}

TEST(LoadSections, FailureKeepsWhatWasRead) {
  const tuua before = sample_model();
  auto r = load_text("$E: 9,.\n$GN: 1-\"a\";2-\"b\";3-b;4-\"d\";.\n$R: 5,.", before);
  EXPECT_EQ(r.code, ERR_FORMAT);
  tuua want = before;
  want.E = {9};
  want.GN = {{1, "a"}, {2, "b"}};  // emptied, then filled up to the failure
  EXPECT_TRUE(r.model == want) << describe_difference(r.model, want);
}

TEST(LoadSections, FileWithoutFinalLineEnd) {
  for (std::string last : {"$SCAN: 1,.", "$NAME: \"x\"", "$DELTA: 1,2-i;.", "$X: 1"}) {
    auto r = load_text(sections_except() + last);
    EXPECT_EQ(r.code, ERR_OK) << last;
  }
  EXPECT_EQ(load_text(sections_except({"SCAN"}) + "$SCAN: 1,").code, ERR_FORMAT);
  EXPECT_EQ(load_text(sections_except({"SCAN"}) + "$SCAN: 1").code, ERR_FORMAT);
  EXPECT_EQ(load_text(sections_except({"NAME"}) + "$NAME: \"x").code, ERR_FORMAT);
}

TEST(LoadSections, OutOfRangeNumbersAreNoNumbers) {
  struct tcase {
    std::string text;
    terr code;
  };
  const tcase cases[] = {
      {"$E: 2147483647,.", ERR_OK},
      {"$E: 2147483648,.", ERR_FORMAT},
      {"$E: 1,4294967296,.", ERR_FORMAT},  // would wrap to 0
      {"$E: 1,4294967297,.", ERR_FORMAT},  // would wrap to 1
      {"$E: 1,99999999999999999999,.", ERR_FORMAT},
      {"$E: 1,4294967297.", ERR_OK},  // a dropped last entry: no error
      {"$WIDTH: 1-4294967304;.", ERR_FORMAT},
      {"$DELTA: 1,2-4294967296;.", ERR_FORMAT},
      {"$DELTA: 1,2-2147483648;.", ERR_FORMAT},
      {"$DELTA: 1,2-2147483647;.", ERR_OK},
      {"$C: 4294967297,2;.", ERR_FORMAT},
  };
  for (const tcase& c : cases) {
    EXPECT_EQ(load_text(sections_except() + c.text).code, c.code) << c.text;
    EXPECT_EQ(
        load_text(c.text + "\n" + sections_except({std::string_view(c.text).substr(1, c.text.find(':') - 1)})).code,
        c.code)
        << c.text << " first";
  }
  auto r = load_text(sections_except() + "$E: 1,4294967297.");
  EXPECT_EQ(r.model.E, (telset{1}));
  r = load_text(sections_except() + "$DELTA: 1,2-2147483647;.");
  EXPECT_EQ(r.model.DELTA, (tdelta{{{1, 2}, kNoPath}}));
}

TEST(LoadSections, ByteTwentySix) {
  struct tcase {
    std::string text;
    terr code;
  };
  const tcase cases[] = {
      {"\x1a", ERR_FORMAT},
      {"$\x1a: 1,.", ERR_FORMAT},
      {"$E: \x1a,.", ERR_FORMAT},
      {"$E: 1\x1a,.", ERR_OK},
      {"$NAME: \"a\x1a"
       "b\"",
       ERR_OK},
      {"$X: \x1a $E: 1,.", ERR_OK},
      {"# \x1a\n", ERR_OK},
      {"$E: 1,.\x1a", ERR_FORMAT},
  };
  for (const tcase& c : cases) {
    auto r = load_text(sections_except() + c.text);
    EXPECT_EQ(r.code, c.code) << c.text;
  }
  auto r = load_text(sections_except() +
                     "$NAME: \"a\x1a"
                     "b\"");
  EXPECT_EQ(r.model.name,
            "a\x1a"
            "b");
  // at the very start, before any section
  EXPECT_EQ(load_text("\x1a" + sections_except()).code, ERR_FORMAT);
}

TEST(LoadOpen, PathsThatCannotBeReadGiveTwo) {
  std::string dir = scratch_path("a_directory");
  ::mkdir(dir.c_str(), 0755);
  std::string file = write_file("plain.ufm", sections_except());
  for (const std::string& p : {dir, dir + "/", scratch_path("no_such_file.ufm"), file + "/", std::string()}) {
    tuua u = sample_model();
    std::ostringstream out;
    EXPECT_EQ(u.LoadFormalUUA(p, out), ERR_OPEN) << p;
    EXPECT_EQ(out.str(), "") << p;
    EXPECT_TRUE(u == sample_model()) << p;  // nothing changed
  }
  EXPECT_EQ(load_path("/dev/null").code, ERR_INCOMPLETE);  // readable: an empty file
  EXPECT_EQ(load_path(file).code, ERR_OK);
}

TEST(LoadOpen, FileThatOpensButCannotBeReadGivesTwo) {
  // Opening the memory of this process succeeds; reading its first bytes
  // fails, since nothing is mapped at address 0.  That is no empty file.
  const char* path = "/proc/self/mem";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not available";
  auto r = load_path(path);
  EXPECT_EQ(r.code, ERR_OPEN);
  EXPECT_EQ(r.out, "");
}

// The reader takes the file in large blocks; whatever stands on a block's
// border must read as anywhere else.  The same sections are placed so that
// the border falls before each of their bytes in turn.
TEST(LoadSections, BlockBordersAnywhere) {
  const std::string tail =
      "$NAME: \"a\"\"b\"\n$E: 12,+3,4x,.$DELTA: 1,2-i;3,4-56;.\n$GN: 7 # c\n-\"x\";."
      "$X: $$ skipped $RO: 1,2-1,2,.;1,2-1,9,2,.;.";
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  tuua want;
  want.name = "a\"b";
  want.E = {3, 4, 12};
  want.DELTA = {{{1, 2}, kNoPath}, {{3, 4}, 56}};
  want.GN = {{7, "x"}};
  want.RO.insert({{1, 2}, {1, 2}});
  want.RO.insert({{1, 2}, {1, 9, 2}});

  // Every section, then blanks up to the block's end; the tail is written
  // over the blanks from its place on, the tail moving one byte to the front
  // each round.
  std::string text = sections_except();
  text.resize(kBlock, ' ');
  const std::string path = write_file("borders.ufm", text);
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  for (std::size_t k = 0; k <= tail.size(); ++k) {
    const off_t at = static_cast<off_t>(kBlock - k);
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), at), static_cast<ssize_t>(tail.size()));
    ASSERT_EQ(::ftruncate(fd, at + static_cast<off_t>(tail.size())), 0);
    auto r = load_path(path);
    ASSERT_EQ(r.code, ERR_OK) << "border before byte " << k;
    ASSERT_TRUE(r.model == want) << "border before byte " << k << "\n" << describe_difference(r.model, want);
  }
  ::close(fd);
}

}  // namespace
