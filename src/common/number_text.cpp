/*
 * Puts commas into numbers, either a single value or those found in running text.
 * grouped_numbers() copies the text piece by piece and hands grouped() only the digit runs that
 * stand alone as whole numbers.
 */
#include "common/number_text.h"

std::string grouped(std::uintmax_t n) {
  const std::string digits = std::to_string(n);
  std::string r;
  r.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 13915 gets one at i = 2.
    if (i != 0 && (digits.size() - i) % 3 == 0) r += ',';
    r += digits[i];
  }
  return r;
}

std::string grouped_numbers(std::string_view text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::string r;
  r.reserve(text.size() + text.size() / 4);
  for (std::size_t i = 0; i < text.size();) {
    if (!digit(text[i])) {
      r += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && digit(text[end])) ++end;
    // Digits within a word are part of a name ("Rx1234", "g2950").
    const auto word = [](char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const bool in_word = (i > 0 && word(text[i - 1])) || (end < text.size() && word(text[end]));
    const bool after_mark = in_word || (i > 0 && (text[i - 1] == '.' || text[i - 1] == ','));
    const bool before_mark = end + 1 < text.size() && (text[end] == '.' || text[end] == ',') && digit(text[end + 1]);
    const std::string_view run = text.substr(i, end - i);
    // Any 19-digit run fits in 64 bits, while a longer one could make stoull throw.
    if (after_mark || before_mark || run.size() < 4 || run.size() > 19) {
      r += run;
    } else {
      r += grouped(std::stoull(std::string(run)));
    }
    i = end;
  }
  return r;
}
