// The character, separator, token and string readers of the model text.
#include <gtest/gtest.h>

#include <string>

#include "model/reader.h"
#include "model/scanner.h"

namespace {

// A reader over a text in memory; rest() is what the reader left unread.
struct tmem {
  explicit tmem(std::string t) : text(std::move(t)), rd(sc) { sc.open_memory(text.data(), text.size()); }
  std::string rest() {
    std::string r;
    for (int c; (c = sc.get()) != tscanner::kEnd;) r += static_cast<char>(c);
    return r;
  }
  std::string text;
  tscanner sc;
  tufm_reader rd;
};

constexpr int kEnd = 26;

TEST(GetChar, SkipsWhiteSpaceAndComments) {
  struct tcase {
    std::string in;
    int chr;
    std::string rest;
  };
  const tcase cases[] = {
      {"x", 'x', ""},
      {" \t\r\n\v\fx y", 'x', " y"},
      {"# comment, with $ and \"\n  # another\n$E", '$', "E"},
      {"#\n#\r\n.", '.', ""},
      {"#c\ny#z\n", 'y', "#z\n"},  // a "#" after the character taken is left alone
      {std::string("\0a", 2), '\0', "a"},
  };
  for (const tcase& c : cases) {
    tmem m(c.in);
    EXPECT_EQ(m.rd.get_char(), c.chr) << c.in;
    EXPECT_FALSE(m.rd.failed()) << c.in;
    EXPECT_EQ(m.rest(), c.rest) << c.in;
  }
}

TEST(GetChar, GivesTheEndMarkerWhenExhausted) {
  for (const char* in : {"", "   \n\t", "# only a comment", "# comment\n   # and one more\n"}) {
    tmem m(in);
    EXPECT_EQ(m.rd.get_char(), kEnd) << in;
    EXPECT_TRUE(m.rd.failed()) << in;
    EXPECT_EQ(m.rd.get_char(), kEnd) << in;  // and stays there
  }
}

TEST(GetChar, ByteTwentySixIsAnOrdinaryCharacter) {
  tmem m("  \x1a$");
  EXPECT_EQ(m.rd.get_char(), kEnd);
  EXPECT_FALSE(m.rd.failed());
  EXPECT_EQ(m.rd.get_char(), '$');
}

TEST(SkipChar, ConsumesOnlyTheExpectedCharacter) {
  struct tcase {
    std::string in;
    int chr;
    bool ok;
    std::string rest;
  };
  const tcase cases[] = {
      {";x", ';', true, "x"},
      {" \n # c ; d\n  ;x", ';', true, "x"},
      {",x", ';', false, ",x"},
      {"   ,x", ';', false, ",x"},  // the white space before it may go, the character stays
      {"", ';', false, ""},
      {"# c", ';', false, ""},
      {"\x1a;", ';', false, "\x1a;"},
  };
  for (const tcase& c : cases) {
    tmem m(c.in);
    EXPECT_EQ(m.rd.skip_char(c.chr), c.ok) << c.in;
    EXPECT_EQ(m.rest(), c.rest) << c.in;
  }
}

TEST(SkipChar, PutBackCharacterIsReadAgain) {
  tmem m("  # c\n  ,;");
  EXPECT_FALSE(m.rd.skip_char(';'));
  EXPECT_EQ(m.rd.get_char(), ',');
  EXPECT_TRUE(m.rd.skip_char(';'));
  EXPECT_FALSE(m.rd.skip_char('.'));
  EXPECT_EQ(m.rd.get_char(), kEnd);
}

TEST(GetToken, RunsToTheNextSeparator) {
  struct tcase {
    std::string in;
    bool ok;
    std::string token;
    std::string rest;
  };
  const tcase cases[] = {
      {"abc,x", true, "abc", ",x"},
      {"  \n key:", true, "key", ":"},
      {"# c\nkey:", true, "key", ":"},
      // white space, line breaks and "#" inside and after the token belong to it
      {"E :", true, "E ", ":"},
      {"a b\n# c\n;", true, "a b\n# c\n", ";"},
      {"1 # note, more\n,", true, "1 # note", ", more\n,"},
      {"i ;", true, "i ", ";"},
      {"a\x1a"
       "b.",
       true,
       "a\x1a"
       "b",
       "."},
      {std::string("a\0b-", 4), true, std::string("a\0b", 3), "-"},
      // nothing that can start a token: the character is put back
      {",x", false, "", ",x"},
      {"  .x", false, "", ".x"},
      {"\x1a"
       "abc,",
       false, "",
       "\x1a"
       "abc,"},
      {"", false, "", ""},
      {"   # c", false, "", ""},
      // a token that runs into the end of the input is not read
      {"abc", false, "abc", ""},
      {"abc  \n", false, "abc  \n", ""},
  };
  for (const tcase& c : cases) {
    tmem m(c.in);
    std::string token = "stale";
    EXPECT_EQ(m.rd.get_token(token), c.ok) << c.in;
    if (c.ok || c.token.empty()) {
      EXPECT_EQ(token, c.token) << c.in;
    }
    EXPECT_EQ(m.rest(), c.rest) << c.in;
  }
}

TEST(GetToken, EverySeparatorEndsAToken) {
  for (char sep : std::string("$,=-;:.")) {
    tmem m(std::string("ab") + sep + "z");
    std::string token;
    EXPECT_TRUE(m.rd.get_token(token)) << sep;
    EXPECT_EQ(token, "ab") << sep;
    EXPECT_EQ(m.rest(), std::string(1, sep) + "z");

    tmem n(std::string(1, sep) + "ab,");
    EXPECT_FALSE(n.rd.get_token(token)) << sep;
    EXPECT_EQ(n.rest(), std::string(1, sep) + "ab,");
  }
}

TEST(GetToken, OtherPunctuationIsPartOfTheToken) {
  tmem m("a+b\"c'd(e)/f!g_h,");
  std::string token;
  EXPECT_TRUE(m.rd.get_token(token));
  EXPECT_EQ(token, "a+b\"c'd(e)/f!g_h");
}

TEST(GetString, QuotesAndDoubledQuotes) {
  struct tcase {
    std::string in;
    bool ok;
    std::string str;
    std::string rest;
  };
  const tcase cases[] = {
      {"\"D\";", true, "D", ";"},
      {"\"a\"\"b\";", true, "a\"b", ";"},
      {"\"\";", true, "", ";"},
      {"\"\"\"\";", true, "\"", ";"},
      {"\"\"\"\"\"\";", true, "\"\"", ";"},
      {"  # c\n \"x\" .", true, "x", " ."},
      // everything else is taken literally
      {"\"a\nb\r\t#c$,=-;:.\x1a\";", true, "a\nb\r\t#c$,=-;:.\x1a", ";"},
      {std::string("\"\0\";", 4), true, std::string(1, '\0'), ";"},
      {"\"  \"x", true, "  ", "x"},
      // a closing quote that is the last character of the input
      {"\"abc\"", true, "abc", ""},
      {"\"\"", true, "", ""},
      // unterminated
      {"\"abc", false, "", ""},
      {"\"ab\"\"", false, "", ""},
      {"\"", false, "", ""},
      // not a string: the character read is consumed
      {"abc\";", false, "", "bc\";"},
      {",\"x\"", false, "", "\"x\""},
      {"\x1a\"x\"", false, "", "\"x\""},
      {"", false, "", ""},
      {"  # only a comment", false, "", ""},
  };
  for (const tcase& c : cases) {
    tmem m(c.in);
    std::string str = "stale";
    EXPECT_EQ(m.rd.get_string(str), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(str, c.str) << c.in;
    }
    EXPECT_EQ(m.rest(), c.rest) << c.in;
  }
}

}  // namespace
