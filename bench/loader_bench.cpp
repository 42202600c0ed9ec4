// Building a model from a large circuit database, side by side with reading
// its four files the way `cat PREFIX.prv PREFIX.brn PREFIX.spj PREFIX.spi
// > /dev/null` does.
//
//   loader_bench [--benchmark_filter=...]     (UFM_BENCH_DB=PREFIX to use an existing database)
//
// Without UFM_BENCH_DB a database of 1,000,000 gates is generated first (the
// generator must be beside this binary).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/ruua.h"
#include "import/dbwriter.h"

namespace {

std::string g_prefix;
tdbfiles g_files;

std::int64_t db_bytes() {
  std::int64_t n = 0;
  for (const std::string* f : {&g_files.prv, &g_files.brn, &g_files.spj, &g_files.spi}) {
    n += static_cast<std::int64_t>(std::filesystem::file_size(*f));
  }
  return n;
}

void BM_Cat(benchmark::State& state) {
  auto buf = std::make_unique<char[]>(128 * 1024);
  for (auto _ : state) {
    for (const std::string* f : {&g_files.prv, &g_files.brn, &g_files.spj, &g_files.spi}) {
      int fd = ::open(f->c_str(), O_RDONLY);
      while (::read(fd, buf.get(), 128 * 1024) > 0) {
      }
      ::close(fd);
    }
  }
  state.SetBytesProcessed(state.iterations() * db_bytes());
}
BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadUUA(benchmark::State& state) {
  truua described;
  int fels = 0;
  if (described.parsevhc(g_prefix + ".vhc", fels) != ERR_OK || described.parseexc(g_prefix + ".exc") != ERR_OK) {
    state.SkipWithError("cannot read the descriptions");
    return;
  }
  int nprv = 0, nbrn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto u = std::make_unique<truua>();
    u->vhc = described.vhc;
    u->exc = described.exc;
    u->threads = static_cast<unsigned>(state.range(0));
    state.ResumeTiming();
    if (u->LoadUUA(g_files.prv, g_files.brn, g_files.spj, g_files.spi, nprv, nbrn) != ERR_OK) {
      state.SkipWithError("load failed");
    }
    state.PauseTiming();
    u.reset();
    state.ResumeTiming();
  }
  state.counters["gates"] = nbrn;
  state.SetBytesProcessed(state.iterations() * db_bytes());
}
// The argument: the threads of the load (0: as many as the machine has).
BENCHMARK(BM_LoadUUA)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// One load on fresh memory, as a program that imports one unit sees it (the
// repeated loads above take their nodes from the free lists of the model
// freed before them).  Run it alone: --benchmark_filter=BM_LoadUUAFresh
BENCHMARK(BM_LoadUUA)
    ->Name("BM_LoadUUAFresh")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (const char* p = std::getenv("UFM_BENCH_DB")) {
    g_prefix = p;
  } else {
    auto dir = std::filesystem::temp_directory_path() / "ufm-bench";
    std::filesystem::create_directories(dir);
    g_prefix = (dir / "gates1m").string();
    if (!std::filesystem::exists(g_prefix + ".spi")) {
      auto gen = std::filesystem::canonical("/proc/self/exe").parent_path() / "gen_db";
      std::string cmd = gen.string() + " " + g_prefix + " --gates 1000000 --seed 7";
      if (std::system(cmd.c_str()) != 0) return 1;
    }
  }
  g_files = dbfile_names(g_prefix);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
