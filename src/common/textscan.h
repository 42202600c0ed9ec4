// Scanning of hand-written text files character by character: fixed tokens,
// comments, lines, quoted strings and characters, and raw text up to a
// delimiter.
//
// Whitespace skipping: every routine that starts by reading "the first
// non-blank character" turns the stream's skipws flag on for that one
// extraction and then restores the flags it found on entry with skipws
// removed, so the characters after it are read raw, blanks and line ends
// included.  get_tok turns skipping on and leaves it on; skip_line uses the
// stream's setting as it is.
//
// Text buffers belong to the caller and hold len + 1 bytes: a routine stores
// at most len characters and a terminating zero byte.
#pragma once

#include <fstream>
#include <istream>
#include <set>
#include <sstream>
#include <string>

using tcharset = std::set<char>;

// Opens `fname` for reading in text mode: the whole text, in which a
// carriage return directly before a line end is dropped.  A directory is
// refused although the C++ library would open it.
bool open_textfile(std::istringstream& f, const std::string& fname);

// True when the file can be opened for reading (a directory cannot).
bool exists_file(const std::string& fname);
// An upper-cased copy; only a to z change.
std::string upstring(const std::string& str);

// Matches `tok` from the first non-blank character.  True on a whole match,
// the stream then standing directly behind the token; on a partial match the
// matched prefix stays consumed and the mismatching character is put back.
// False also when the token ends exactly at the end of the stream.
bool skip_token(std::istream& f, const char* tok);
// Skips a comment: when the first non-blank character begins
// `comment_str`, the rest of that line, line end included, is consumed and
// the result says whether the whole introducer matched; otherwise only
// blanks are consumed and the result is false.
bool skip_comment(std::istream& f, const char* comment_str);
// Extracts, with the stream's skipping setting, up to and including a line
// end.  With skipping on, line ends are skipped as blanks and it runs to the
// end of the stream.  True while the stream is still good.
bool skip_line(std::istream& f);
// Finds the next line whose first non-blank characters spell `line`; the
// stream then stands directly behind them.
bool find_line(std::istream& f, const char* line);

// Reads a double-quoted string of at most `len` characters into `str`; no
// escapes, blanks and line ends belong to it.  True when it was complete.
bool get_str(std::istream& f, char* str, int len);
// Reads a character between apostrophes into `chr`; empty quotes ('') give
// true and leave `chr` unchanged.
bool get_qchar(std::istream& f, char& chr);
// Reads the next non-blank character; leaves skipping on.
bool get_tok(std::istream& f, char& tok);
// Reads raw text of at most `len` characters from the first non-blank
// character up to `delim`, which is consumed and not stored.  True when the
// delimiter was reached.
bool get_data(std::istream& f, char* str, int len, char delim);
// As get_data, ending at any character of `delim`.
bool get_data2(std::istream& f, char* str, int len, const tcharset& delim);
