#include "report/svg.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "common/spawn.h"

namespace {

// A private file that is removed when the object goes.
struct ttemp_file {
  std::string path;
  explicit ttemp_file(const char* pattern) {
    std::string p = pattern;
    int fd = ::mkstemp(p.data());
    if (fd >= 0) {
      ::close(fd);
      path = p;
    }
  }
  ~ttemp_file() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

std::string render_svg(const std::string& dot, std::string& why) {
  ttemp_file src("/tmp/ufm-report-XXXXXX");
  ttemp_file out("/tmp/ufm-report-XXXXXX");
  if (src.path.empty() || out.path.empty()) {
    why = "cannot create a temporary file for Graphviz";
    return "";
  }
  {
    std::ofstream f(src.path);
    f << dot;
    if (!f) {
      why = "cannot write a temporary file for Graphviz";
      return "";
    }
  }
  if (!run_program({"dot", "-Tsvg", src.path, "-o", out.path}, why)) {
    why += "; pictures are drawn by Graphviz: install it with `apt-get install graphviz`";
    return "";
  }
  std::ifstream f(out.path);
  std::ostringstream text;
  text << f.rdbuf();
  std::string svg = text.str();
  const std::size_t start = svg.find("<svg");
  if (start == std::string::npos) {
    why = "Graphviz wrote no SVG picture";
    return "";
  }
  return svg.substr(start);
}
