// cut_phases MODEL OUT [SEED]: the steps of a loopcut run (load, the two loop
// scans, the cutting, the writing) on MODEL with the random choice seeded as
// `ufm cut --seed` seeds it, and the wall and CPU time of each step on
// standard error.  The transcript is dropped.  Used to see which step a
// change moves, where the whole run is too noisy to tell.
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

#include "loops/cutting.h"
#include "loops/scans.h"
#include "model/uua.h"

namespace {

struct tclock {
  timespec wall{}, cpu{};
  static tclock now() {
    tclock c;
    clock_gettime(CLOCK_MONOTONIC, &c.wall);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c.cpu);
    return c;
  }
};

double seconds(const timespec& a, const timespec& b) {
  return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9;
}

void step(const char* name, tclock& last) {
  tclock t = tclock::now();
  std::cerr << name << ' ' << seconds(last.wall, t.wall) << " s (cpu " << seconds(last.cpu, t.cpu) << ")  ";
  last = t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: cut_phases MODEL OUT [SEED]\n";
    return 1;
  }
  std::srand(argc > 3 ? static_cast<unsigned>(std::stoul(argv[3])) : 1u);
  std::ostringstream out;
  tuua uua;
  tclock last = tclock::now();
  if (uua.LoadFormalUUA(argv[1], out) != ERR_OK) {
    std::cerr << "cannot load " << argv[1] << "\n";
    return 2;
  }
  step("load", last);
  tro loopscut;
  scan_register_loops(uua, loopscut, out);
  scan_virtual_loops(uua, loopscut, out);
  step("scans", last);
  tcutting cuts = cut_loops_pending(
      uua, loopscut, [] { return static_cast<unsigned>(std::rand()); }, out);
  step("cutting", last);
  int rc = write_output(uua, argv[2], out, cuts.paths());
  step("write", last);
  cuts.drop();
  std::cerr << "\n";
  return rc;
}
