#include "commands/model_views.h"

#include <fstream>
#include <sstream>

#include "common/graphviz.h"
#include "common/safe_output.h"
#include "model/picture.h"
#include "model/uua.h"

namespace {

bool load(tuua& u, const std::string& fname, std::ostream& err) {
  std::ostringstream sections;  // the reader's list of sections met is not shown
  if (terr e = u.LoadFormalUUA(fname, sections); e != ERR_OK) {
    err << GetErrStr(e) << " (model " << fname << ")\n";
    return false;
  }
  return true;
}

}  // namespace

int run_stats(const std::string& fname, std::ostream& out, std::ostream& err) {
  tuua u;
  if (!load(u, fname, err)) return 2;
  print_stats(u, out);
  return 0;
}

int run_dot(const std::string& fname, const std::string& output, bool svg, std::ostream& out, std::ostream& err,
            const tdraw& draw_with) {
  tuua u;
  if (!load(u, fname, err)) return 2;
  const tdraw draw = draw_with ? draw_with : tdraw([](const tuua& m, std::ostream& o) { write_dot(m, o); });
  if (!svg && output.empty()) {
    draw(u, out);
    return out.good() ? 0 : 2;
  }
  // A named output replaces an old file only once it is complete.
  tsafe_output target;
  if (!output.empty()) {
    if (!target.open_by_name(output)) {
      err << "ERROR: Unable to create file (" << output << ")\n";
      return 2;
    }
  }
  if (!svg) {
    std::ofstream f(target.path());
    draw(u, f);
    f.close();
    if (!f || !target.commit()) {
      err << "ERROR: Unable to write file (" << output << ")\n";
      return 2;
    }
    return 0;
  }
  std::ostringstream source;
  draw(u, source);
  out.flush();
  const tgraphviz_svg picture = graphviz_svg(source.str());
  if (picture.no_temp_file) {
    err << "ERROR: Unable to create file (a temporary file for Graphviz)\n";
    return 2;
  }
  if (!picture.ok()) {
    err << "ERROR: " << picture.why << "\n";
    return 2;
  }
  if (output.empty()) {
    out << picture.svg;
    return out.good() ? 0 : 2;
  }
  std::ofstream f(target.path(), std::ios::binary);
  f << picture.svg;
  f.close();
  if (!f || !target.commit()) {
    err << "ERROR: Unable to write file (" << output << ")\n";
    return 2;
  }
  return 0;
}
