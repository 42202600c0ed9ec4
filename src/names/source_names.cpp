/*
 * Turns element and port numbers into words for people, and stores the records behind those words
 * as lines of tab-separated fields. The label functions prefer a record and fall back on the names
 * in the model. Writing escapes the text fields and goes by ascending id; reading splits each
 * line, checks its numbers, undoes the escapes and refuses a second entry for the same id. One bad
 * line empties the whole result, so a caller gets either the full record or none, with the reason
 * in a string.
 */
#include "names/source_names.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>

#include "common/errors.h"
#include "common/safe_output.h"

// The order of an unordered map is not fixed; sorting makes equal records give equal files.
std::vector<tid> tsource_names::ids(const tmap& m) {
  std::vector<tid> v;
  v.reserve(m.size());
  for (const auto& [id, e] : m) v.push_back(id);
  std::sort(v.begin(), v.end());
  return v;
}

std::string source_place(const tsource_entry& e) {
  if (e.file.empty()) return "";
  return e.line > 0 ? e.file + ":" + std::to_string(e.line) : e.file;
}

namespace {

// An empty name in the table counts as none, so id 7 then reads "element 7".
std::string model_name(const tgnames& names, tid id, const char* what) {
  const auto it = names.find(id);
  if (it != names.end() && !it->second.empty()) return it->second;
  return std::string(what) + " " + std::to_string(id);
}

// The name an element is read by: see element_label.
std::string readable_name(const tsource_entry& e) {
  if (e.name.empty() || e.name[0] != '$') return e.name;
  if (!e.signal.empty()) return e.signal;
  const std::size_t second = e.name.find('$', 1);
  // The name is cut only if the file is repeated after the second '$', so nothing is lost that the
  // place does not tell. In "$add$./picorv32.v:1240$679" with file "picorv32.v" the second '$' is
  // at index 4, which leaves "$add".
  if (!e.file.empty() && second != std::string::npos && e.name.find(e.file, second) != std::string::npos) {
    return e.name.substr(0, second);
  }
  return e.name;
}

// The reader compares the whole first line with this, so a change here makes existing names files
// unreadable.
constexpr const char* kHeader = "ufm-names 1";

void put_escaped(std::string& out, const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  // Taken as unsigned, bytes from 0x80 up are not mistaken for control characters, and UTF-8 text
  // passes unchanged. The byte 0x1b becomes \x1b: 0x1b >> 4 is 1, and 0x1b & 15 is 11, the digit
  // b.
  for (unsigned char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

// Tabs inside the text are escaped, so a line holds exactly the five separators that parse_entry
// relies on.
void put_entry(std::string& out, char kind, tid id, const tsource_entry& e) {
  out += kind;
  out += '\t';
  out += std::to_string(id);
  out += '\t';
  put_escaped(out, e.name);
  out += '\t';
  put_escaped(out, e.file);
  out += '\t';
  out += std::to_string(e.line);
  out += '\t';
  put_escaped(out, e.signal);
  out += '\n';
}

// Capitals are accepted too, although put_escaped writes small letters. -1 marks any other
// character.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text of an escaped field; false with the reason in `why`.
bool unescape(const std::string& field, std::string& out, std::string& why) {
  out.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == field.size()) {
      why = "a backslash ends the field";
      return false;
    }
    switch (field[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'x': {
        // A digit missing at the end of the field counts as a wrong one. For \x1b, hi is 1 and lo
        // is 11, which gives 27; i then moves over both digits.
        const int hi = i + 1 < field.size() ? hex_digit(field[i + 1]) : -1;
        const int lo = i + 2 < field.size() ? hex_digit(field[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          why = "\\x is not followed by two hexadecimal digits";
          return false;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: why = std::string("unknown escape \\") + field[i]; return false;
    }
  }
  return true;
}

// A decimal number from `lo` to `hi`, digits only.
bool parse_number(const std::string& s, long long lo, long long hi, long long& v) {
  // Eighteen digits always fit a long long, so the loop needs no overflow test. Signs and blanks
  // are refused, leading zeros are not.
  if (s.empty() || s.size() > 18) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v >= lo && v <= hi;
}

// Empty fields are kept, the last one too: "a", two tabs and "b" give three fields. An entry
// without a signal thus still has six.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// One entry line; false with the reason in `why`.
bool parse_entry(const std::string& line, tsource_names& names, std::string& why) {
  const std::vector<std::string> f = split_tabs(line);
  if (f.size() != 6) {
    why = std::to_string(f.size()) + " fields separated by tabs, not 6 (kind, id, name, file, line, signal)";
    return false;
  }
  if (f[0] != "E" && f[0] != "P") {
    why = "the kind is \"" + f[0] + "\", not E (element) or P (port)";
    return false;
  }
  long long id = 0, at = 0;
  if (!parse_number(f[1], 1, std::numeric_limits<tid>::max(), id)) {
    why = "the id \"" + f[1] + "\" is no number from 1 to " + std::to_string(std::numeric_limits<tid>::max());
    return false;
  }
  if (!parse_number(f[4], 0, std::numeric_limits<int>::max(), at)) {
    why = "the line \"" + f[4] + "\" is no number from 0 to " + std::to_string(std::numeric_limits<int>::max());
    return false;
  }
  tsource_entry e;
  e.line = static_cast<int>(at);
  // Escapes are undone only after the split, so a tab within a name is not taken for a separator.
  if (!unescape(f[2], e.name, why) || !unescape(f[3], e.file, why) || !unescape(f[5], e.signal, why)) return false;
  const bool element = f[0] == "E";
  const tid t = static_cast<tid>(id);
  // Elements and ports are numbered apart, so element 7 and port 7 may both have entries. names is
  // changed only after every check has passed.
  if (element ? names.element(t) != nullptr : names.port(t) != nullptr) {
    why = std::string(element ? "element " : "port ") + f[1] + " has an entry already";
    return false;
  }
  if (element)
    names.set_element(t, std::move(e));
  else
    names.set_port(t, std::move(e));
  return true;
}

}  // namespace

std::string element_label(const tuua& u, const tsource_names& names, tid element) {
  const tsource_entry* e = names.element(element);
  // An entry without a name is treated like a missing one, even if it has a file or a signal.
  if (e == nullptr || e->name.empty()) return model_name(u.ELN, element, "element");
  const std::string name = readable_name(*e);
  const std::string place = source_place(*e);
  return place.empty() ? name : name + " at " + place;
}

std::string port_label(const tuua& u, const tsource_names& names, tid port) {
  if (const tsource_entry* e = names.port(port)) {
    if (!e->signal.empty()) return e->signal;
    if (!e->name.empty()) return e->name;
  }
  return model_name(u.GN, port, "port");
}

// Unlike element_label this gives "" when neither side has a name, not "element N".
std::string element_words(const tuua& u, const tsource_names& names, tid element) {
  if (const tsource_entry* e = names.element(element); e != nullptr && !e->name.empty()) {
    return element_label(u, names, element);
  }
  const auto it = u.ELN.find(element);
  return it == u.ELN.end() ? "" : it->second;
}

std::string port_words(const tuua& u, const tsource_names& names, tid port) {
  const auto it = u.GN.find(port);
  std::string model = it == u.GN.end() ? "" : it->second;
  const tsource_entry* e = names.port(port);
  if (e == nullptr) return model;
  std::string label = port_label(u, names, port);
  if (model.empty()) return label;
  // A label equal to the model's name is shown once: "B" and "state[2]" give "B, state[2]", while
  // "B" and "B" give "B".
  return label == model ? model : model + ", " + label;
}

tpicture_labels picture_labels(const tuua& u, const tsource_names& names) {
  tpicture_labels labels;
  if (names.empty()) return labels;
  labels.element = [&u, &names](tid el) { return element_words(u, names, el); };
  labels.port = [&u, &names](tid p) {
    // Ports without an entry get their plain model name or "", not the "port N" of port_label.
    if (names.port(p) != nullptr) return port_label(u, names, p);
    const auto it = u.GN.find(p);
    return it == u.GN.end() ? std::string() : it->second;
  };
  return labels;
}

std::string names_file_for(const std::string& model_or_prefix) {
  const std::string ext = ".ufm";
  const std::string& s = model_or_prefix;
  // The name must be longer than the ending: "a.ufm" gives "a.names", but a bare ".ufm" is taken
  // as a prefix and gives ".ufm.names".
  if (s.size() > ext.size() && s.compare(s.size() - ext.size(), ext.size(), ext) == 0) {
    return s.substr(0, s.size() - ext.size()) + ".names";
  }
  return s + ".names";
}

bool write_source_names(const tsource_names& names, const std::string& path, std::string& why) {
  std::string text = std::string(kHeader) + "\n";
  for (tid id : names.element_ids()) put_entry(text, 'E', id, *names.element(id));
  for (tid id : names.port_ids()) put_entry(text, 'P', id, *names.port(id));
  clear_system_error();
  if (write_file_safely(path, text)) return true;
  why = "cannot write " + path + reason_text(system_reason());
  return false;
}

tnames_read read_source_names(const std::string& path, tsource_names& names, std::string& why) {
  // Emptied first, so entries from an earlier read do not survive when the file is absent or bad.
  names = tsource_names{};
  std::error_code ec;
  // On some systems a directory opens as a stream and fails only when read, so it is ruled out
  // beforehand.
  if (std::filesystem::is_directory(path, ec)) {
    why = path + ": Is a directory";
    return tnames_read::bad;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Copied at once, before another call can change errno. Only a missing file counts as absent;
    // any other failure to open is bad.
    const int errnum = errno;
    if (errnum == ENOENT) return tnames_read::absent;
    why = path + reason_text(unreadable_reason(path));
    return tnames_read::bad;
  }
  std::string line;
  long long number = 0;
  // Drops the entries read so far along with reporting the line, so no partial record gets out.
  auto fail = [&](const std::string& what) {
    why = path + ": line " + std::to_string(number) + ": " + what;
    names = tsource_names{};
    return tnames_read::bad;
  };
  while (std::getline(in, line)) {
    ++number;
    if (number == 1) {
      if (line != kHeader) return fail("expected the header \"" + std::string(kHeader) + "\"");
      continue;
    }
    // put_escaped never leaves a raw carriage return, and unescape would accept one as part of the
    // signal, so it is refused here.
    if (!line.empty() && line.back() == '\r') return fail("a carriage return ends the line");
    if (std::string reason; !parse_entry(line, names, reason)) return fail(reason);
  }
  // getline stops at a read error just as at the end of the file; without this test a file read in
  // part would pass as ok.
  if (in.bad()) {
    why = path + reason_text(unreadable_reason(path));
    names = tsource_names{};
    return tnames_read::bad;
  }
  // A file with only the header is valid and has no entries; one without any line is not.
  if (number == 0) return fail("the file is empty; expected the header \"" + std::string(kHeader) + "\"");
  return tnames_read::ok;
}

tsource_names load_names_beside(const std::string& model, std::ostream& err) {
  tsource_names names;
  std::string why;
  // An absent file causes no warning. After a bad one names is already empty, so it can be
  // returned as it is.
  if (read_source_names(names_file_for(model), names, why) == tnames_read::bad) {
    err << "WARNING: " << why << "; the model's names are shown instead\n";
  }
  return names;
}

bool carry_source_names(const std::string& from, const std::string& to, std::string& why, bool usable) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Compares the files themselves, not the spelling of the paths, so "a.names" and "./a.names"
  // match. If either cannot be examined the result is false and the work goes on.
  if (fs::equivalent(from, to, ec)) return true;
  if (!usable || !fs::exists(from, ec)) {
    // Only a regular file is removed; a missing `to`, or one of another kind, is left alone and
    // counts as success.
    if (fs::is_regular_file(to, ec) && !fs::remove(to, ec)) {
      why = "cannot remove the names file " + to + " of an earlier run: " + ec.message();
      return false;
    }
    return true;
  }
  clear_system_error();
  if (copy_file_safely(from, to)) return true;
  why = "cannot copy " + from + " to " + to + system_reason_with_path();
  return false;
}
