// Text scanning routines on in-memory streams: results, what is left to read,
// buffer bounds and the whitespace-skipping flag each routine leaves behind.
#include "common/textscan.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// Everything the stream still holds, read raw; clears the state first.
std::string rest(std::istream& f) {
  f.clear();
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A text buffer for len = 20 with guard bytes behind it.
struct tbuf {
  static constexpr int kLen = 20;
  std::array<char, kLen + 1 + 8> b;
  tbuf() { b.fill('#'); }
  char* data() { return b.data(); }
  std::string text() const { return std::string(b.data()); }
  bool guard_intact() const {
    for (std::size_t i = kLen + 1; i < b.size(); ++i) {
      if (b[i] != '#') return false;
    }
    return true;
  }
};

const std::string s20(20, 'a');
const std::string s21(21, 'a');

TEST(SkipToken, MatchesAndLeavesWhatFollows) {
  struct tcase {
    std::string input;
    const char* tok;
    bool result;
    std::string left;
  };
  const tcase cases[] = {
      {"   element(", "element", true, "("},
      {"\n\t element (", "element", true, " ("},   // blanks behind the token are not skipped
      {"elephant", "element", false, "phant"},     // "ele" consumed, "p" put back
      {"ELEMENT(", "element", false, "ELEMENT("},  // case counts; only blanks consumed
      {"element", "element", false, ""},           // token ends exactly at the end
      {"   ", "(", false, ""},
      {"", "(", false, ""},
      {"((", "(", true, "("},
  };
  for (const tcase& c : cases) {
    std::istringstream f(c.input);
    EXPECT_EQ(skip_token(f, c.tok), c.result) << '"' << c.input << '"';
    EXPECT_EQ(rest(f), c.left) << '"' << c.input << '"';
  }
}

TEST(SkipComment, ConsumesTheLineOnlyWhenTheIntroducerBegins) {
  struct tcase {
    std::string input;
    bool result;
    std::string left;
  };
  const tcase cases[] = {
      {"// note\nnext", true, "next"},
      {"  //\nnext", true, "next"},      // line end right behind the introducer
      {"/x rest\nnext", false, "next"},  // partial introducer: the line still goes
      {"/\nnext", false, "next"},
      {"  x // note\nnext", false, "x // note\nnext"},  // only blanks consumed
      {"// last line", true, ""},
      {"//", true, ""},
      {"", false, ""},
  };
  for (const tcase& c : cases) {
    std::istringstream f(c.input);
    EXPECT_EQ(skip_comment(f, "//"), c.result) << '"' << c.input << '"';
    EXPECT_EQ(rest(f), c.left) << '"' << c.input << '"';
  }
}

TEST(SkipLine, FollowsTheSkippingFlag) {
  {
    std::istringstream f("x\ny\n");
    char c = 0;
    ASSERT_TRUE(get_tok(f, c));
    EXPECT_EQ(c, 'x');
    EXPECT_FALSE(skip_line(f));  // the line end is skipped as a blank
    EXPECT_EQ(rest(f), "");
  }
  {
    std::istringstream f("x\ny\n");
    ASSERT_TRUE(skip_token(f, "x"));
    EXPECT_TRUE(skip_line(f));
    EXPECT_EQ(rest(f), "y\n");
  }
  {
    std::istringstream f("abc");
    f.unsetf(std::ios_base::skipws);
    EXPECT_FALSE(skip_line(f));  // no line end before the end
  }
  {
    std::istringstream f("a b\nc");  // skipping is on in a new stream
    EXPECT_FALSE(skip_line(f));
    EXPECT_EQ(rest(f), "");
  }
}

TEST(FindLine, FindsALineByItsFirstNonBlankCharacters) {
  struct tcase {
    std::string input;
    bool result;
    std::string left;
  };
  const tcase cases[] = {
      {"begin\n  end of it", true, " of it"},
      {"end", false, ""},  // matched text ends at the end of the stream
      {"begin\n  end", false, ""},
      {"begin\nnothing here\n", false, ""},
      {"begin\nending\n", true, "ing\n"},  // a prefix of the line is enough
      {"x end\nend.", true, "."},          // only the start of a line counts
      {"en\nend!", true, "!"},             // mismatch on the line end itself
      {"e\n\n\n   \tend;", true, ";"},
  };
  for (const tcase& c : cases) {
    std::istringstream f(c.input);
    EXPECT_EQ(find_line(f, "end"), c.result) << '"' << c.input << '"';
    EXPECT_EQ(rest(f), c.left) << '"' << c.input << '"';
  }
}

TEST(GetStr, ReadsQuotedTextWithinTheLimit) {
  struct tcase {
    std::string input;
    bool result;
    std::string text;  // stored text when something is stored
    std::string left;
  };
  const tcase cases[] = {
      {" \"CLK\",", true, "CLK", ","},
      {"\"" + s20 + "\"x", true, s20, "x"},
      {"\"" + s21 + "\"", false, s20, "\""},  // the character beyond the limit is consumed
      {"\"abc", false, "abc", ""},            // unterminated at the end
      {"\"a b\n c\"", true, "a b\n c", ""},   // blanks and line ends belong to it
      {"\"\"", true, "", ""},
      {"\"a\"\"b\"", true, "a", "\"b\""},  // no escape by doubling
  };
  for (const tcase& c : cases) {
    std::istringstream f(c.input);
    tbuf buf;
    EXPECT_EQ(get_str(f, buf.data(), tbuf::kLen), c.result) << '"' << c.input << '"';
    EXPECT_EQ(buf.text(), c.text) << '"' << c.input << '"';
    EXPECT_TRUE(buf.guard_intact()) << '"' << c.input << '"';
    EXPECT_EQ(rest(f), c.left) << '"' << c.input << '"';
  }
}

TEST(GetStr, WithoutAnOpeningQuoteStoresNothing) {
  for (const std::string input : {"x\"abc\"", "", "  \n"}) {
    std::istringstream f(input);
    tbuf buf;
    EXPECT_FALSE(get_str(f, buf.data(), tbuf::kLen)) << '"' << input << '"';
    EXPECT_EQ(buf.b[0], '#');
  }
  std::istringstream f("x\"abc\"");
  tbuf buf;
  get_str(f, buf.data(), tbuf::kLen);
  EXPECT_EQ(rest(f), "\"abc\"");  // the wrong character stays consumed
}

TEST(GetStr, LimitZero) {
  std::istringstream empty("\"\"");
  std::istringstream one("\"a\"");
  char b[1] = {'#'};
  EXPECT_TRUE(get_str(empty, b, 0));
  EXPECT_EQ(b[0], '\0');
  EXPECT_FALSE(get_str(one, b, 0));
}

TEST(GetQchar, ReadsOneCharacterBetweenApostrophes) {
  struct tcase {
    std::string input;
    bool result;
    char chr;  // '?' is the value before the call
    std::string left;
  };
  // Laid out by hand: clang-format 14 moves the comments anew on each pass.
  // clang-format off
  const tcase cases[] = {
      {"'T',", true, 'T', ","},     {" \n 'I'", true, 'I', ""}, {"''x", true, '?', "x"},  // empty quotes leave the
                                                                                          // character as it was
      {"' '", true, ' ', ""},  // a blank between the quotes is read raw
      {"'TT'", false, 'T', "'"},    {"'T", false, 'T', ""},     {"'", false, '?', ""},   {"T", false, '?', ""},
      {"\"T\"", false, '?', "T\""},
  };
  // clang-format on
  for (const tcase& c : cases) {
    std::istringstream f(c.input);
    char chr = '?';
    EXPECT_EQ(get_qchar(f, chr), c.result) << c.input;
    EXPECT_EQ(chr, c.chr) << c.input;
    EXPECT_EQ(rest(f), c.left) << c.input;
  }
}

TEST(GetData, ReadsRawTextUpToTheDelimiter) {
  struct tcase {
    std::string input;
    bool result;
    std::string text;
    std::string left;
  };
  const tcase cases[] = {
      {" 1 ]", true, "1 ", ""},  // the blank before the delimiter belongs to the text
      {"]", true, "", ""},        {"  \n ]x", true, "", "x"},   {" a b\nc ]]", true, "a b\nc ", "]"},
      {s20 + "]", true, s20, ""}, {s21 + "]", false, s20, "]"},  // the 21st character is consumed
      {"abc", false, "abc", ""},  {"", false, "", ""},
  };
  for (const tcase& c : cases) {
    std::istringstream f(c.input);
    tbuf buf;
    EXPECT_EQ(get_data(f, buf.data(), tbuf::kLen, ']'), c.result) << '"' << c.input << '"';
    EXPECT_EQ(buf.text(), c.text) << '"' << c.input << '"';
    EXPECT_TRUE(buf.guard_intact()) << '"' << c.input << '"';
    EXPECT_EQ(rest(f), c.left) << '"' << c.input << '"';
  }
}

TEST(GetData2, EndsAtAnyDelimiterOfTheSet) {
  struct tcase {
    std::string input;
    bool result;
    std::string text;
    std::string left;
  };
  const tcase cases[] = {
      {" ab,c]", true, "ab", "c]"}, {"a b]c,", true, "a b", "c,"}, {",", true, "", ""},
      {s20 + ",", true, s20, ""},   {s21 + ",", false, s20, ","},  {"ab", false, "ab", ""},
  };
  const tcharset delim{',', ']'};
  for (const tcase& c : cases) {
    std::istringstream f(c.input);
    tbuf buf;
    EXPECT_EQ(get_data2(f, buf.data(), tbuf::kLen, delim), c.result) << '"' << c.input << '"';
    EXPECT_EQ(buf.text(), c.text) << '"' << c.input << '"';
    EXPECT_TRUE(buf.guard_intact()) << '"' << c.input << '"';
    EXPECT_EQ(rest(f), c.left) << '"' << c.input << '"';
  }
}

TEST(GetTok, SkipsBlanksAndLeavesSkippingOn) {
  std::istringstream f(" \n\ta b");
  f.unsetf(std::ios_base::skipws);
  char c = 0;
  EXPECT_TRUE(get_tok(f, c));
  EXPECT_EQ(c, 'a');
  EXPECT_TRUE(f.flags() & std::ios_base::skipws);
  EXPECT_TRUE(get_tok(f, c));
  EXPECT_EQ(c, 'b');
  EXPECT_FALSE(get_tok(f, c));
  EXPECT_EQ(c, 'b');
}

// Each routine that begins with the first non-blank character leaves the
// stream reading raw and keeps every other flag, whatever it found and
// whether it succeeds or not.
TEST(SkippingFlag, TurnedOffByEveryNonBlankReader) {
  using treader = std::function<void(std::istream&)>;
  char buf[21];
  char chr = 0;
  const std::pair<const char*, treader> readers[] = {
      {"skip_token", [](std::istream& f) { skip_token(f, "x"); }},
      {"skip_comment", [](std::istream& f) { skip_comment(f, "//"); }},
      {"find_line", [](std::istream& f) { find_line(f, "x"); }},
      {"get_str", [&](std::istream& f) { get_str(f, buf, 20); }},
      {"get_qchar", [&](std::istream& f) { get_qchar(f, chr); }},
      {"get_data", [&](std::istream& f) { get_data(f, buf, 20, ']'); }},
      {"get_data2", [&](std::istream& f) { get_data2(f, buf, 20, tcharset{']'}); }},
  };
  const std::ios_base::fmtflags others = std::ios_base::hex | std::ios_base::showpos;
  for (const auto& [name, read] : readers) {
    for (const char* input : {" x\"y\" 'z' ]\n", "", "?"}) {
      for (bool skipping : {true, false}) {
        std::istringstream f(input);
        f.flags(others | (skipping ? std::ios_base::skipws : std::ios_base::fmtflags{}));
        read(f);
        EXPECT_EQ(f.flags(), others) << name << " on \"" << input << "\"";
      }
    }
  }
}

TEST(SkippingFlag, SkipLineLeavesItAlone) {
  for (bool skipping : {true, false}) {
    std::istringstream f("a\nb");
    if (!skipping) f.unsetf(std::ios_base::skipws);
    skip_line(f);
    EXPECT_EQ(static_cast<bool>(f.flags() & std::ios_base::skipws), skipping);
  }
}

TEST(Upstring, OnlyLowerCaseAsciiLettersChange) {
  EXPECT_EQ(upstring("Clk_en1"), "CLK_EN1");
  EXPECT_EQ(upstring(""), "");
  EXPECT_EQ(upstring("az{`@AZ"), "AZ{`@AZ");
  EXPECT_EQ(upstring("\xe9t\xe9"), "\xe9T\xe9");
}

TEST(ExistsFile, OnlyReadableFiles) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::filesystem::path file = dir / ("ufm-textscan-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file) << "x";
  EXPECT_TRUE(exists_file(file.string()));
  std::filesystem::remove(file);
  EXPECT_FALSE(exists_file(file.string()));
  EXPECT_FALSE(exists_file(dir.string()));  // a directory is not a file
  EXPECT_FALSE(exists_file(""));
}

}  // namespace
