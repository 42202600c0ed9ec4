#include "loops/run.h"

#include <new>

#include "common/memory_limit.h"
#include "loops/cutting.h"
#include "loops/scans.h"

const char* const kBanner = "loopcut - register loop breaking for RTL unit models, version: 0.4.1.196";

void usage(std::ostream& out, const std::string& pname) {
  out << '\n' << pname << " unit\n\n\tunit - filename of unit with .ufm\n";
}

int kovrin_run(tuua& uua, const std::string& nunit, std::ostream& out, const trandom& rnd, bool keep_paths) {
  out << "Loading unit (" << nunit << ")...";
  terr e = uua.LoadFormalUUA(nunit, out);
  if (e != ERR_OK) {
    out << GetErrStr(e) << "\n\n";
    return 2;
  }
  out << "Done\n";

  tro loopscut;  // the cut list, filled by both scans
  scan_register_loops(uua, loopscut, out);
  scan_virtual_loops(uua, loopscut, out);
  // The model is written with the paths as the cuts left them: putting
  // them back into the model first would only cost time and memory.
  tcutting cuts = cut_loops_pending(uua, loopscut, rnd, out);
  int rc = write_output(uua, nunit, out, cuts.paths());
  if (keep_paths) {
    cuts.finish();
  } else {
    cuts.drop();
  }
  return rc;
}

int kovrin_run_guarded(tuua& uua, const std::string& nunit, std::ostream& out, const trandom& rnd, bool keep_paths,
                       std::ostream* why) {
  try {
    return kovrin_run(uua, nunit, out, rnd, keep_paths);
  } catch (const std::bad_alloc&) {
    out << "\nERROR: Not enough memory (limit " << size_text(memory_limit()) << ")\n\n";
    return 2;
  } catch (const tlimit_error& e) {
    // A step that checked its budget: the transcript's line, and what did
    // not fit where the caller wants it.
    out << "\nERROR: Not enough memory (limit " << size_text(memory_limit()) << ")\n\n";
    if (why != nullptr) *why << "ERROR: Not enough memory (" << e.what() << ")\n";
    return 2;
  }
}
