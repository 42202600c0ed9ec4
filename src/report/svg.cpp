/*
 * Trims Graphviz output to what a page can embed and reads a picture's width from its opening tag.
 */
#include "report/svg.h"

#include "common/graphviz.h"

#include <cstdlib>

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

double svg_width_pt(const std::string& svg) {
  const std::size_t tag_end = svg.find('>');
  // The leading space keeps names such as stroke-width from matching. A hit past the first '>'
  // belongs to an inner element and is turned down.
  const std::size_t at = svg.find(" width=\"");
  if (at == std::string::npos || at > tag_end) return 0;
  const char* start = svg.c_str() + at + 8;
  char* end = nullptr;
  const double w = std::strtod(start, &end);
  // Other units, such as "100%", give 0; !(w > 0) also turns away NaN.
  if (end == start || std::string_view(end).substr(0, 3) != "pt\"" || !(w > 0)) return 0;
  return w;
}
