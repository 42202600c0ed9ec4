// Graphviz pictures as SVG text to embed in a page.
#pragma once

#include <string>

// Renders the Graphviz source `dot` with Graphviz's `dot -Tsvg` and returns
// the <svg> element (without the XML prolog), or "" with the reason in `why`
// when Graphviz is missing or fails.
std::string render_svg(const std::string& dot, std::string& why);

// The width of an <svg> element that Graphviz wrote, in points (its width
// attribute, "744pt"), or 0 when it has none that reads.
double svg_width_pt(const std::string& svg);
