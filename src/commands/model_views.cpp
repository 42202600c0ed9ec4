#include "commands/model_views.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "common/graphviz.h"
#include "common/safe_output.h"
#include "model/picture.h"
#include "model/uua.h"

namespace {

bool load(tuua& u, const std::string& fname, std::ostream& err) {
  std::ostringstream sections;  // the reader's list of sections met is not shown
  clear_system_error();
  if (terr e = u.LoadFormalUUA(fname, sections); e != ERR_OK) {
    err << error_text(e, "model " + fname) << "\n";
    return false;
  }
  return true;
}

// Closes `f`, written to `target` for the file `name`, and puts it in place;
// false, with the message and the system's reason on `err`, when a write,
// the close or the rename failed (the new file is then removed).  errno
// was cleared before `f` was opened, so that it holds the failed write's.
bool written(std::ofstream& f, tsafe_output& target, const std::string& name, std::ostream& err) {
  f.close();
  if (!f) {
    note_system_error(errno);
    target.abandon();
  } else if (target.commit()) {
    return true;
  }
  err << write_error_text(name) << "\n";
  return false;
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
  const tsource_names names_beside = load_names_beside(fname, err);
  const tdraw draw_model = draw_with ? draw_with : tdraw([](const tuua& m, const tsource_names& n, std::ostream& o) {
    write_dot(m, o, 300, picture_labels(m, n));
  });
  auto draw = [&](const tuua& m, std::ostream& o) { draw_model(m, names_beside, o); };
  if (!svg && output.empty()) {
    draw(u, out);
    return out.good() ? 0 : 2;
  }
  // A named output replaces an old file only once it is complete.
  tsafe_output target;
  if (!output.empty()) {
    if (!target.open_by_name(output)) {
      err << error_text(ERR_CREATE, output) << "\n";
      return 2;
    }
  }
  if (!svg) {
    errno = 0;
    std::ofstream f(target.path());
    draw(u, f);
    return written(f, target, output, err) ? 0 : 2;
  }
  std::ostringstream source;
  draw(u, source);
  out.flush();
  const tgraphviz_svg picture = graphviz_svg(source.str());
  if (picture.no_temp_file) {
    err << "ERROR: Unable to create file (a temporary file for Graphviz)"
        << (picture.reason.empty() ? "" : ": " + picture.reason) << "\n";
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
  errno = 0;
  std::ofstream f(target.path(), std::ios::binary);
  f << picture.svg;
  return written(f, target, output, err) ? 0 : 2;
}
