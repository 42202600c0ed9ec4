/*
 * Loads a model file into a local model, then prints its statistics or draws it as Graphviz source
 * or SVG. Both entry points return 0 on success and 2 on failure. A named output is written
 * through a temporary target and committed last, so a failed drawing leaves the old file in place.
 */
#include "analysis/model_views.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "common/safe_output.h"
#include "common/spawn.h"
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
    // The stream is closed before this test because the last buffered bytes may fail only then;
    // commit runs only after a good write.
    if (!f || !target.commit()) {
      err << "ERROR: Unable to write file (" << output << ")\n";
      return 2;
    }
    return 0;
  }
  // Graphviz reads the source from a private file and writes the picture.
  char tmp[] = "/tmp/ufm-dot-XXXXXX";
  // mkstemp replaces the X characters in tmp with the name it created, so the later uses of tmp
  // refer to that file.
  int fd = ::mkstemp(tmp);
  if (fd < 0) {
    err << "ERROR: Unable to create file (a temporary file for Graphviz)\n";
    return 2;
  }
  ::close(fd);
  {
    // The inner block closes the stream, which flushes the source before Graphviz reads it.
    std::ofstream f(tmp);
    draw(u, f);
  }
  std::vector<std::string> args{"dot", "-Tsvg", tmp};
  if (!output.empty()) {
    args.push_back("-o");
    args.push_back(target.path());
  }
  // Without -o, dot writes the picture to its standard output, so text still buffered in out is
  // pushed ahead of it.
  out.flush();
  std::string why;
  bool ok = run_program(args, why);
  ::unlink(tmp);
  if (!ok) {
    err << "ERROR: " << why << "; pictures are drawn by Graphviz: install it with `apt-get install graphviz`\n";
    return 2;
  }
  if (!output.empty() && !target.commit()) {
    err << "ERROR: Unable to write file (" << output << ")\n";
    return 2;
  }
  return 0;
}
