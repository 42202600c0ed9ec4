#include "common/graphviz.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/spawn.h"
#include "common/temp_file.h"

namespace {

// What `dot` said (its standard output and error), on one line: the first
// lines joined by "; ", at most `most` characters.
std::string said(const std::string& log_path, std::size_t most = 400) {
  std::ifstream f(log_path, std::ios::binary);
  std::string text, line;
  while (std::getline(f, line) && text.size() < most) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    text += (text.empty() ? "" : "; ") + line;
  }
  if (text.size() > most) text = text.substr(0, most) + "...";
  return text;
}

}  // namespace

tgraphviz_svg graphviz_svg(const std::string& source) {
  tgraphviz_svg r;
  ttemp_path dir;
  std::string why;
  if (!dir.make(ttemp_path::DIRECTORY, "ufm-dot", why)) {
    r.why = "cannot create a temporary file for Graphviz";
    r.no_temp_file = true;
    // `why` ends with the system's text, after the directory's name.
    if (const std::size_t colon = why.rfind(": "); colon != std::string::npos) r.reason = why.substr(colon + 2);
    return r;
  }
  const std::string in = dir.path() + "/picture.dot", out = dir.path() + "/picture.svg", log = dir.path() + "/dot.log";
  {
    errno = 0;
    std::ofstream f(in, std::ios::binary);
    f << source;
    f.close();
    if (!f) {
      r.why = "cannot write a temporary file for Graphviz";
      if (errno != 0) r.reason = std::strerror(errno);
      if (!r.reason.empty()) r.why += ": " + r.reason;
      r.no_temp_file = true;
      return r;
    }
  }
  int spawn_error = 0;
  if (!run_program({"dot", "-Tsvg", in, "-o", out}, r.why, log, "", &spawn_error)) {
    // A dot that ran and failed says why itself (a bad source, a full
    // disk); only one that cannot be started is missing.
    if (spawn_error == 0) {
      if (const std::string text = said(log); !text.empty()) r.why += ": " + text;
    } else if (spawn_error == ENOENT) {
      r.why += "; pictures are drawn by Graphviz: install it with `apt-get install graphviz`";
    }
    return r;
  }
  errno = 0;
  std::ifstream f(out, std::ios::binary);
  std::ostringstream text;
  if (f) text << f.rdbuf();
  if (!f || f.bad()) {
    r.why = "cannot read the picture Graphviz wrote";
    if (errno != 0) r.reason = std::strerror(errno);
    if (!r.reason.empty()) r.why += ": " + r.reason;
    r.no_temp_file = true;
    return r;
  }
  r.svg = text.str();
  return r;
}
