#include "loops/run.h"

#include <new>

#include "common/memory_limit.h"
#include "loops/cutting.h"
#include "loops/scans.h"

const char* const kBanner = "loopcut - register loop breaking for RTL unit models, version: 0.4.1.196";

void usage(std::ostream& out, const std::string& pname) {
  out << '\n' << pname << " unit\n\n\tunit - filename of unit with .ufm\n";
}

int kovrin_run(tuua& uua, const std::string& nunit, std::ostream& out, const trandom& rnd) {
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
  cut_loops(uua, loopscut, rnd, out);
  return write_output(uua, nunit, out);
}

int kovrin_run_guarded(tuua& uua, const std::string& nunit, std::ostream& out, const trandom& rnd) {
  try {
    return kovrin_run(uua, nunit, out, rnd);
  } catch (const std::bad_alloc&) {
    out << "\nERROR: Not enough memory (limit " << size_text(memory_limit()) << ")\n\n";
    return 2;
  }
}
