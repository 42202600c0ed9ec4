/*
 * Turns plain text into HTML one character at a time. The three public functions send the
 * characters of the text through escape_into and add their own tags only around or between them,
 * so the text itself cannot supply a tag.
 */
#include "report/html.h"

#include <cctype>

namespace {

void escape_into(std::string& r, char c) {
  switch (c) {
    case '&': r += "&amp;"; break;
    case '<': r += "&lt;"; break;
    case '>': r += "&gt;"; break;
    case '"': r += "&quot;"; break;
    case '\'': r += "&#39;"; break;
    default: r += c;
  }
}

bool breaks_after(char c) {
  switch (c) {
    case '_':
    case '.':
    case '/':
    case '$':
    case ':':
    case ',': return true;
    default: return false;
  }
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string r;
  r.reserve(text.size());
  for (char c : text) escape_into(r, c);
  return r;
}

std::string html_breakable(std::string_view text) {
  // A part longer than this without a break is broken before its digits.
  constexpr std::size_t kLongPart = 12;
  std::string r;
  r.reserve(text.size() + text.size() / 4);
  std::size_t part = 0;  // characters since the last break
  int brackets = 0;      // an index, "m[30:1]", stays whole
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The cctype tests are undefined for negative values other than EOF, which a plain char can
    // hold for the bytes of UTF-8 text.
    const auto u = static_cast<unsigned char>(c);
    brackets += c == '[' ? 1 : c == ']' && brackets > 0 ? -1 : 0;
    if (i > 0 && part >= kLongPart && std::isdigit(u) && std::isalpha(static_cast<unsigned char>(text[i - 1]))) {
      r += "<wbr>";
      part = 0;
    }
    escape_into(r, c);
    ++part;
    if (std::isspace(u)) {
      part = 0;
    } else if (breaks_after(c) && part > 1 && brackets == 0 && i + 1 < text.size()) {  // "$adffe" keeps its "$"
      // In "a__b" the first underscore ends a part of 2 characters and gets a break; the second is
      // a part of 1 and gets none.
      r += "<wbr>";
      part = 0;
    }
  }
  return r;
}

std::string html_with_code(std::string_view text) {
  std::string r;
  r.reserve(text.size() + 16);
  bool open = false;
  for (char c : text) {
    if (c == '`') {
      r += open ? "</code>" : "<code>";
      open = !open;
    } else {
      escape_into(r, c);
    }
  }
  // An odd number of backticks would otherwise leave the tag open and run the code style into the
  // text that follows.
  if (open) r += "</code>";
  return r;
}
