// model_io load|write|roundtrip MODEL [OUT]: loads a model file (and writes it
// again), then reports the time of each step and the resident memory.  Used to
// compare loading and writing with plain reading of the same file.  The mode
// load1 loads with one reader thread only, as files below the threshold of
// model/section_split.h are loaded.
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/tuning.h"
#include "model/uua.h"

namespace {

long rss_kb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: model_io load|load1|write|roundtrip MODEL [OUT]\n";
    return 1;
  }
  std::string mode = argv[1];
  if (mode == "load1") {
    ttuning t = tuning();
    t.shared_read_from = UINT64_MAX;
    set_tuning(t);
    mode = "load";
  }
  tuua u;
  std::ostringstream sink;
  auto t0 = std::chrono::steady_clock::now();
  terr e = u.LoadFormalUUA(argv[2], sink);
  double tload = since(t0);
  if (e != ERR_OK) {
    std::cerr << GetErrStr(e) << "\n";
    return 2;
  }
  long rss = rss_kb();
  double twrite = 0;
  if (mode != "load") {
    std::string out = argc > 3 ? argv[3] : "/dev/null";
    auto t1 = std::chrono::steady_clock::now();
    e = u.WriteFormalUUA(out);
    twrite = since(t1);
    if (e != ERR_OK) {
      std::cerr << GetErrStr(e) << "\n";
      return 2;
    }
  }
  std::cerr << "load " << tload << " s, write " << twrite << " s, rss " << rss / 1024 << " MiB\n";
  return 0;
}
