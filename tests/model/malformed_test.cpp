// Malformed and hostile model files: each gives its code and nothing crashes
// or hangs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "model_testing.h"

namespace {

using ufm_test::load_text;
using ufm_test::model_text;
using ufm_test::sample_model;
using ufm_test::sections_except;

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

TEST(MalformedFiles, EachGivesItsCode) {
  const std::string all = sections_except();
  struct tcase {
    const char* what;
    std::string text;
    terr code;
  };
  const std::vector<tcase> cases = {
      {"empty file", "", ERR_INCOMPLETE},
      {"white space only", " \t\r\n\v\f\n", ERR_INCOMPLETE},
      {"comments only", "# one\n# two\n   # three without line end", ERR_INCOMPLETE},
      {"one section missing", sections_except({"TOR"}), ERR_INCOMPLETE},
      {"only unknown sections", "$A: 1,.\n$B: x", ERR_INCOMPLETE},
      {"unterminated string at the end", all + "$NAME: \"abc", ERR_FORMAT},
      {"unterminated string in a map", all + "$GN: 1-\"abc;.\n$E: 1,.\n", ERR_FORMAT},
      {"lone quote at the end", all + "$GN: 1-\"", ERR_FORMAT},
      {"binary garbage", bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 0xff, 0xfe}), ERR_FORMAT},
      {"garbage after the sections", all + bytes({0xff, 0xfe, 0x00, 0x01}), ERR_FORMAT},
      {"NUL first", std::string(1, '\0') + all, ERR_FORMAT},
      {"NUL for a key", all + std::string("$\0: 1,.", 7), ERR_OK},  // key "\0": unknown, skipped
      {"NUL for a number", all + std::string("$E: 1,\0,.", 9), ERR_FORMAT},
      {"NUL after a number", all + std::string("$E: 1\0,.", 8), ERR_OK},
      {"NUL in a string", all + std::string("$NAME: \"a\0b\"", 12), ERR_OK},
      {"NUL in a comment", std::string("# \0\n", 4) + all, ERR_OK},
      {"NUL where a separator belongs", all + std::string("$E: 1 \0,.", 9), ERR_OK},
      {"NUL before the full stop", all + std::string("$E: 1,\0.", 8), ERR_OK},
      {"NUL in a skipped section", all + std::string("$X: \0\0$E: 1,.", 13), ERR_OK},
      {"text before the first section", "E: 1,.\n" + all, ERR_FORMAT},
      {"dollar sign alone", "$", ERR_FORMAT},
      {"dollar signs only", std::string(1000, '$'), ERR_FORMAT},
      {"full stop alone", ".", ERR_FORMAT},
      {"key without colon", all + "$E 1,2,.", ERR_FORMAT},
      {"key with another separator", all + "$E; 1,2,.", ERR_FORMAT},
      {"key at the end", all + "$E", ERR_FORMAT},
      {"key and colon at the end", all + "$E:", ERR_FORMAT},
      {"colon without key", all + "$: 1,.", ERR_FORMAT},
      {"list without full stop at the end", all + "$E: 1,2,", ERR_FORMAT},
      {"list without full stop before the next section", all + "$E: 1,2, $R: .", ERR_FORMAT},
      {"map without full stop", all + "$GN: 1-\"a\";\n$E: .", ERR_FORMAT},
      {"nested list without full stop", all + "$PSI: 1-2,3,;.", ERR_OK},  // the outer full stop closes
      {"identifier 0", all + "$C: 1,0;.", ERR_FORMAT},
      {"negative identifier", all + "$E: -1,.", ERR_FORMAT},
      {"width 0", all + "$WIDTH: 1-0;.", ERR_FORMAT},
      {"distance not a number", all + "$DELTA: 1,2-x;.", ERR_FORMAT},
      {"distance i and a blank", all + "$DELTA: 1,2-i ;.", ERR_FORMAT},
      {"name without quotes", all + "$NAME: D", ERR_FORMAT},
      {"comment swallows the list's end", all + "$E: 1,# ,.\n", ERR_FORMAT},
      {"section after a failure is not read", "$E: 0,.\n" + all, ERR_FORMAT},
  };
  for (const tcase& c : cases) {
    auto r = load_text(c.text);
    EXPECT_EQ(r.code, c.code) << c.what;
  }
}

TEST(MalformedFiles, HugeTokens) {
  const std::size_t n = 10u << 20;
  const std::string all = sections_except();
  const std::string big(n, 'A');

  // A key of ten megabytes: listed in full, then skipped as unknown.
  auto r = load_text(all + "$" + big + ": 1,2,.");
  EXPECT_EQ(r.code, ERR_OK);
  std::string listing;
  for (std::string_view k : kFieldKeys) listing += "parsing token: " + std::string(k) + "\n";
  EXPECT_TRUE(r.out == listing + "parsing token: " + big + "\n");  // not printed when it fails: too long
  // ... and one that runs into the end of the file.
  EXPECT_EQ(load_text(all + "$" + big).code, ERR_FORMAT);

  // A value: a number of ten million digits lies outside every range.
  r = load_text(all + "$E: 1," + std::string(n, '9') + ",.");
  EXPECT_EQ(r.code, ERR_FORMAT);
  EXPECT_EQ(r.model.E, (telset{1}));

  // Smaller ones, still longer than the reader's block.
  const std::size_t m = 3u << 20;
  r = load_text(all + "$E: 1" + std::string(m, ' ') + ",2" + big.substr(0, m) + ",.");
  EXPECT_EQ(r.code, ERR_OK);
  EXPECT_EQ(r.model.E, (telset{1, 2}));
  r = load_text(all + "$E: " + big.substr(0, m) + ".");  // no number: the entry is dropped, the list closes
  EXPECT_EQ(r.code, ERR_OK);
  EXPECT_TRUE(r.model.E.empty());
  EXPECT_EQ(load_text(all + "$DELTA: 1,2-" + big.substr(0, m) + ";.").code, ERR_FORMAT);
  r = load_text(all + "$NAME: \"" + big.substr(0, m) + "\"");
  EXPECT_EQ(r.code, ERR_OK);
  EXPECT_EQ(r.model.name, big.substr(0, m));
  EXPECT_EQ(load_text(all + "$NAME: \"" + big.substr(0, m)).code, ERR_FORMAT);
  EXPECT_EQ(load_text("#" + big.substr(0, m) + "\n" + all).code, ERR_OK);
  EXPECT_EQ(load_text(all + "$X: " + big.substr(0, m)).code, ERR_OK);
}

TEST(MalformedFiles, DeeplyRepeatedSections) {
  const int times = 100000;
  std::string text = sections_except();
  for (int i = 1; i <= times; ++i) text += "$E: " + std::to_string(i) + ",.\n";
  auto r = load_text(text);
  EXPECT_EQ(r.code, ERR_OK);
  EXPECT_EQ(r.model.E, (telset{times}));
  std::size_t lines = 0;
  for (char c : r.out) lines += c == '\n';
  EXPECT_EQ(lines, 31u + times);

  std::string unknown;
  for (int i = 0; i < times; ++i) unknown += "$X: .";
  EXPECT_EQ(load_text(unknown).code, ERR_INCOMPLETE);
  EXPECT_EQ(load_text(std::string(times, '$') + "$E: 1,.").code, ERR_FORMAT);
}

// Every prefix of a written model loads with 0 (the whole model), 14 (it ends
// between two sections) or 5 (it ends inside a section).
TEST(MalformedFiles, EveryTruncationOfAValidModel) {
  tuua u = sample_model();
  u.name = "unit \"u\" #1 $E: ,=-;:.";  // no line break: section ends are found by "\n\n$"
  u.GN[100] = "in";
  const std::string text = model_text(u);

  // Offsets just past each section's value.
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; (at = text.find("\n\n$", at)) != std::string::npos; ++at) ends.push_back(at);
  ends.erase(ends.begin());  // the first one closes the comment lines
  ASSERT_EQ(ends.size(), 30u);
  const std::size_t first = text.find('$');
  const std::size_t last = text.size() - 2;
  // The name alone is a whole value: cut just after a double quote that is
  // read as a closing one (not the second of a doubled pair), it ends there.
  std::vector<std::size_t> name_stops;
  int quotes = 0;
  for (std::size_t at = text.find("$NAME: ") + 7; at < ends.front(); ++at) {
    if (text[at] == '"' && quotes++ % 2 == 1) name_stops.push_back(at + 1);
  }

  for (std::size_t n = 0; n <= text.size(); ++n) {
    std::size_t lean = n;  // the prefix without its trailing white space
    while (lean > first && std::string_view(" \n").find(text[lean - 1]) != std::string_view::npos) --lean;
    terr want = ERR_FORMAT;
    if (lean >= last)
      want = ERR_OK;
    else if (n <= first || std::find(ends.begin(), ends.end(), lean) != ends.end() ||
             std::find(name_stops.begin(), name_stops.end(), n) != name_stops.end())
      want = ERR_INCOMPLETE;
    auto r = load_text(text.substr(0, n));
    ASSERT_EQ(r.code, want) << "prefix of " << n << " bytes ends with: " << text.substr(n < 20 ? 0 : n - 20, 20);
  }
}

}  // namespace

namespace {

// A format error names the line it was found on and the section being read,
// and what the reader expected there; a missing section is named.
TEST(MalformedFiles, EachNamesItsPlace) {
  const std::string all = sections_except();  // 31 lines
  const std::string numbers = R"(expected numbers greater than 0, each followed by ",", and a closing ".")";
  struct tcase {
    const char* what;
    std::string text;
    terr code;
    std::string place;
  };
  const std::vector<tcase> cases = {
      {"cut off inside a list", all + "$E: 1,2,\n3,", ERR_FORMAT,
       "line 33, section E: the file ends inside the section"},
      {"cut off inside a string", all + "$GN: 1-\"abc;.\n$E: 1,.\n", ERR_FORMAT,
       "line 33, section GN: the file ends inside the section"},
      {"cut off inside a key", all + "\n$E", ERR_FORMAT, "line 33: the file ends inside a section's key"},
      {"identifier 0", all + "$C: 1,2;\n1,0;.", ERR_FORMAT,
       R"(line 33, section C: expected entries NUMBER,NUMBER; and a closing ".")"},
      {"distance not a number", all + "$DELTA: 1,2-x;.", ERR_FORMAT,
       R"(line 32, section DELTA: expected entries PORT,PORT-DISTANCE; (DISTANCE a number or i), and a closing ".")"},
      {"name without quotes", all + "$NAME: D", ERR_FORMAT, "line 32, section NAME: expected a double-quoted string"},
      {"text before the first section", "E: 1,.\n" + all, ERR_FORMAT, R"(line 1: expected a section "$KEY:")"},
      {"key without colon", all + "\n$E 1,2,.", ERR_FORMAT, R"(line 33: expected a section "$KEY:")"},
      {"binary garbage", bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0xff}), ERR_FORMAT,
       R"(line 1: expected a section "$KEY:")"},
      {"an unknown section passed over", all + "$XY: 0,\n0,\n$E: 0,.", ERR_FORMAT, "line 34, section E: " + numbers},
      {"a section before the others fails", "$E: 0,.\n" + all, ERR_FORMAT, "line 1, section E: " + numbers},
      {"a line longer than the reader's block", "#" + std::string(3u << 20, 'x') + "\n" + all + "$E: 0,.", ERR_FORMAT,
       "line 33, section E: " + numbers},
      {"one section missing", sections_except({"TOR"}), ERR_INCOMPLETE, "section missing: TOR"},
      {"sections missing, in file order", sections_except({"TOR", "E", "TIR"}), ERR_INCOMPLETE,
       "sections missing: E, TIR, TOR"},
      {"sections out of order", "$SCAN: .\n" + sections_except({"SCAN"}), ERR_OK, ""},
  };
  for (const tcase& c : cases) {
    auto r = load_text(c.text);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.place, c.place) << c.what;
  }
  // The message of a command puts the place in the brackets.
  load_text(all + "$E: 1,2,\n3,");
  EXPECT_EQ(error_text(ERR_FORMAT, "model m.ufm"),
            "ERROR: Invalid file format (model m.ufm, line 33, section E: the file ends inside the section)");
  clear_system_error();
  EXPECT_EQ(error_text(ERR_FORMAT, "model m.ufm"), "ERROR: Invalid file format (model m.ufm)");
}

}  // namespace
