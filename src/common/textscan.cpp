#include "common/textscan.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/errors.h"

namespace {

// Extracts the first non-blank character into `c`, then leaves the stream
// reading raw: the flags found on entry, without skipws.
bool get_nonblank(std::istream& f, char& c) {
  const std::ios_base::fmtflags saved = f.flags();
  f.setf(std::ios_base::skipws);
  f >> c;
  f.flags(saved & ~std::ios_base::skipws);
  return !f.fail();
}

// Compares the stream with `tok` from the character `c` on, extracting raw.
// Stops at the first mismatch, at the token's end (`c` is then the character
// after the token) or when the stream fails.  True when the token's end was
// reached.
bool match_token(std::istream& f, char& c, const char* tok) {
  const char* p = tok;
  while (f.good() && *p != '\0' && c == *p) {
    ++p;
    f.get(c);
  }
  return *p == '\0';
}

// Stores raw characters from `c` on until one satisfies `stop`; `c` is the
// last character extracted.
template <class F>
void store_until(std::istream& f, char& c, char* str, int len, F stop) {
  int n = 0;
  while (f.good() && n < len && !stop(c)) {
    str[n++] = c;
    f.get(c);
  }
  str[n] = '\0';
}

}  // namespace

bool open_textfile(std::istringstream& f, const std::string& fname) {
  std::error_code ec;
  if (std::filesystem::is_directory(fname, ec)) {
    note_system_error(EISDIR);
    return false;
  }
  errno = 0;
  std::ifstream in(fname, std::ios::binary);
  if (!in.is_open()) {
    note_system_error(errno);
    return false;
  }
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text.push_back(raw[i]);
  }
  f.str(std::move(text));
  f.clear();
  return true;
}

bool exists_file(const std::string& fname) {
  std::error_code ec;
  if (std::filesystem::is_directory(fname, ec)) return false;
  std::ifstream f(fname);
  return f.is_open();
}

std::string upstring(const std::string& str) {
  std::string up = str;
  for (char& c : up) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return up;
}

bool skip_token(std::istream& f, const char* tok) {
  char c = '\0';
  get_nonblank(f, c);
  const bool whole = match_token(f, c, tok);
  if (f.fail()) return false;
  f.putback(c);
  return whole;
}

bool skip_comment(std::istream& f, const char* comment_str) {
  char c = '\0';
  if (get_nonblank(f, c) && c != comment_str[0]) {
    f.putback(c);
    return false;
  }
  const bool whole = match_token(f, c, comment_str);
  // The rest of the line goes even when the introducer matched only in part;
  // `c` is the character after the matched part, possibly the line end.
  while (f.good() && c != '\n') f.get(c);
  return whole;
}

bool skip_line(std::istream& f) {
  char c = '\0';
  while (f.good() && c != '\n') f >> c;
  return f.good();
}

bool find_line(std::istream& f, const char* line) {
  bool whole = false;
  do {
    char c = '\0';
    get_nonblank(f, c);
    whole = match_token(f, c, line);
    if (f.fail()) return false;
    f.putback(c);
    if (!whole && c != '\n') {
      // Another line: drop the rest of this one with its line end.
      do f.get(c);
      while (f.good() && c != '\n');
    }
  } while (f.good() && !whole);
  return f.good();
}

bool get_str(std::istream& f, char* str, int len) {
  char c = '\0';
  if (!get_nonblank(f, c) || c != '"') return false;
  f.get(c);
  store_until(f, c, str, len < 0 ? 0 : len, [](char x) { return x == '"'; });
  return f.good() && c == '"';
}

bool get_qchar(std::istream& f, char& chr) {
  char c = '\0';
  if (!get_nonblank(f, c) || c != '\'') return false;
  if (!f.get(c)) return false;
  if (c == '\'') return true;  // '' sets nothing
  chr = c;
  f.get(c);
  return f.good() && c == '\'';
}

bool get_tok(std::istream& f, char& tok) {
  f.setf(std::ios_base::skipws);
  f >> tok;
  return f.good();
}

bool get_data(std::istream& f, char* str, int len, char delim) {
  char c = '\0';
  get_nonblank(f, c);
  store_until(f, c, str, len < 0 ? 0 : len, [delim](char x) { return x == delim; });
  return f.good() && c == delim;
}

bool get_data2(std::istream& f, char* str, int len, const tcharset& delim) {
  char c = '\0';
  get_nonblank(f, c);
  store_until(f, c, str, len < 0 ? 0 : len, [&delim](char x) { return delim.count(x) != 0; });
  return f.good() && delim.count(c) != 0;
}
