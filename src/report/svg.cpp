#include "report/svg.h"

#include "common/graphviz.h"

std::string render_svg(const std::string& dot, std::string& why) {
  tgraphviz_svg r = graphviz_svg(dot);
  if (!r.ok()) {
    why = r.why;
    return "";
  }
  const std::size_t start = r.svg.find("<svg");
  if (start == std::string::npos) {
    why = "Graphviz wrote no SVG picture";
    return "";
  }
  return r.svg.substr(start);
}
