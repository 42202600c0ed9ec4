// Loading and writing a large model file, side by side with reading the same
// file the way `cat FILE > /dev/null` does.
//
//   model_bench [--benchmark_filter=...]     (UFM_BENCH_MODEL=FILE to use an existing model)
//
// Without UFM_BENCH_MODEL a model of about 210 MB is generated first (the
// generator must be beside this binary).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "model/uua.h"

namespace {

std::string g_model;
long g_rss_start = 0;  // resident memory before any model was loaded

long rss_kb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

void BM_Cat(benchmark::State& state) {
  auto buf = std::make_unique<char[]>(128 * 1024);
  for (auto _ : state) {
    int fd = ::open(g_model.c_str(), O_RDONLY);
    while (::read(fd, buf.get(), 128 * 1024) > 0) {
    }
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(g_model)));
}
BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Load(benchmark::State& state) {
  double file = static_cast<double>(std::filesystem::file_size(g_model));
  for (auto _ : state) {
    state.PauseTiming();
    auto u = std::make_unique<tuua>();
    std::ostringstream sink;
    state.ResumeTiming();
    if (u->LoadFormalUUA(g_model, sink) != ERR_OK) state.SkipWithError("load failed");
    state.PauseTiming();
    // Freed nodes are kept for reuse, so the growth over the start is the
    // model's footprint whichever iteration this is.
    state.counters["rss_per_file_byte"] = static_cast<double>(rss_kb() - g_rss_start) * 1024.0 / file;
    u.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Write(benchmark::State& state) {
  tuua u;
  std::ostringstream sink;
  if (u.LoadFormalUUA(g_model, sink) != ERR_OK) {
    state.SkipWithError("load failed");
    return;
  }
  std::string out = g_model + ".bench-out";
  for (auto _ : state) {
    if (u.WriteFormalUUA(out) != ERR_OK) state.SkipWithError("write failed");
  }
  std::filesystem::remove(out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(g_model)));
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_rss_start = rss_kb();
  if (const char* m = std::getenv("UFM_BENCH_MODEL")) {
    g_model = m;
  } else {
    auto dir = std::filesystem::temp_directory_path() / "ufm-bench";
    std::filesystem::create_directories(dir);
    g_model = (dir / "dense.ufm").string();
    if (!std::filesystem::exists(g_model)) {
      auto gen = std::filesystem::canonical("/proc/self/exe").parent_path() / "gen_model";
      std::string cmd =
          gen.string() + " " + g_model + " --elements 1400 --register-every 8 --paths 20000 --dense-delta --seed 7";
      if (std::system(cmd.c_str()) != 0) return 1;
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
