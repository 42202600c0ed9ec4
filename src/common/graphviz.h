// Graphviz's `dot` run on the source of a picture, for its SVG rendering.
#pragma once

#include <string>

struct tgraphviz_svg {
  std::string svg;  // dot's whole output: the XML prolog, then the <svg> element
  // Empty on success; otherwise "cannot create a temporary file for
  // Graphviz", "cannot write a temporary file for Graphviz: " and the
  // system's reason, "cannot run dot: ..." followed by "; pictures are
  // drawn by Graphviz: install it with `apt-get install graphviz`" when
  // there is no dot to run, or, for a dot that ran and failed, its exit
  // status and what it said ("dot failed (exit status 1): Error: ...").
  std::string why;
  bool no_temp_file = false;  // the failure was a temporary file's
  std::string reason;         // then the system's reason ("Permission denied"), where known

  bool ok() const { return why.empty(); }
};

// Renders `source` with `dot -Tsvg` (looked up in PATH).  The source and the
// picture pass through a private temporary directory, removed before the
// return.
tgraphviz_svg graphviz_svg(const std::string& source);
