// One point of the size series of the transparency-path search: generates a
// unit shaped like an import (every net recorded from each of its ports),
// runs findI on it and prints one line of figures; run once per size, in a
// process of its own, so that the peak memory is that of this size alone.
//
//   paths_series [--elements N] [--inputs K] [--outputs K] [--seed S]
//                [--threads T] [--write FILE] [--header]
//
// Columns: ports of the unit, paths in RO, ports in all paths, mean and
// longest path, wall and processor seconds of findI and of WriteFormalUUA
// (with --write), resident
// memory before findI, after it and at the peak (MiB).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "analysis/paths.h"
#include "analysis/paths_circuits.h"

namespace {

long status_kb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::string k = key;
  while (std::getline(f, line)) {
    if (line.rfind(k, 0) == 0) return std::stol(line.substr(k.size()));
  }
  return 0;
}

// Wall and processor seconds (all threads) since construction.
struct tclock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
  double wall_s() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(); }
  double cpu_s() const { return static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC; }
};

}  // namespace

int main(int argc, char** argv) {
  paths_testing::tshape shape;
  shape.elements = 75;
  unsigned seed = 1, threads = 0;
  std::string write;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto val = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
    if (a == "--elements")
      shape.elements = val();
    else if (a == "--inputs")
      shape.max_inputs = val();
    else if (a == "--outputs")
      shape.max_outputs = val();
    else if (a == "--seed")
      seed = static_cast<unsigned>(val());
    else if (a == "--threads")
      threads = static_cast<unsigned>(val());
    else if (a == "--write" && i + 1 < argc)
      write = argv[++i];
    else if (a == "--header") {
      std::printf("%6s %9s %11s %6s %5s %8s %8s %8s %8s %8s %8s %8s\n", "ports", "paths", "path_ports", "mean", "max",
                  "findI_s", "cpu_s", "write_s", "cpu_s", "rss0_MiB", "rss1_MiB", "peak_MiB");
      return 0;
    } else {
      std::cerr << "paths_series: unknown option " << a << "\n";
      return 1;
    }
  }
  paths_testing::tcircuits gen(seed);
  truua u = gen.random(shape);
  const long rss0 = status_kb("VmRSS:");

  std::ostringstream progress;
  tpenalty penalty;
  tclock t;
  find_paths(u, progress, penalty, threads);
  const double find_s = t.wall_s(), find_cpu = t.cpu_s();
  const long rss1 = status_kb("VmRSS:");

  double write_s = 0, write_cpu = 0;
  if (!write.empty()) {
    tclock w;
    if (u.WriteFormalUUA(write) != ERR_OK) return 1;
    write_s = w.wall_s(), write_cpu = w.cpu_s();
  }
  std::size_t ports = 0, longest = 0;
  for (const auto& [key, seq] : u.RO) {
    ports += seq.size();
    longest = std::max(longest, seq.size());
  }
  const std::size_t a = static_cast<std::size_t>(std::lround(std::sqrt(static_cast<double>(u.DELTA.size()))));
  std::printf("%6zu %9zu %11zu %6.2f %5zu %8.3f %8.3f %8.3f %8.3f %8.1f %8.1f %8.1f\n", a, u.RO.size(), ports,
              u.RO.empty() ? 0.0 : static_cast<double>(ports) / static_cast<double>(u.RO.size()), longest, find_s,
              find_cpu, write_s, write_cpu, rss0 / 1024.0, rss1 / 1024.0, status_kb("VmHWM:") / 1024.0);
  return 0;
}
