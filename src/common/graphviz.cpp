#include "common/graphviz.h"

#include <fstream>
#include <sstream>

#include "common/spawn.h"
#include "common/temp_file.h"

tgraphviz_svg graphviz_svg(const std::string& source) {
  tgraphviz_svg r;
  ttemp_path dir;
  std::string why;
  if (!dir.make(ttemp_path::DIRECTORY, "ufm-dot", why)) {
    r.why = "cannot create a temporary file for Graphviz";
    r.no_temp_file = true;
    return r;
  }
  const std::string in = dir.path() + "/picture.dot", out = dir.path() + "/picture.svg";
  {
    std::ofstream f(in, std::ios::binary);
    f << source;
    f.close();
    if (!f) {
      r.why = "cannot write a temporary file for Graphviz";
      r.no_temp_file = true;
      return r;
    }
  }
  if (!run_program({"dot", "-Tsvg", in, "-o", out}, r.why)) {
    r.why += "; pictures are drawn by Graphviz: install it with `apt-get install graphviz`";
    return r;
  }
  std::ifstream f(out, std::ios::binary);
  std::ostringstream text;
  text << f.rdbuf();
  r.svg = text.str();
  return r;
}
