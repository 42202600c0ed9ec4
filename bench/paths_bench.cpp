// The transparency-path search side by side with its plain form on units of
// a few sizes, on one and two threads, and with writing the model it fills
// against writing alone.
//
//   paths_bench [--benchmark_filter=...] [--benchmark_repetitions=N]
//
// Units are generated as an import would build them (every net recorded from
// each of its ports), from seed 1:
//   elements 20 to 150   of up to 3 inputs and 2 outputs: about 70, 150, 280
//                        and 600 ports, 1 to 36 thousand paths; the plain
//                        search takes about ten seconds on the largest;
//   large                40 elements of up to 12 inputs and 1 output: about
//                        320 ports and 2.2 million paths (a model file of
//                        about 330 MB), the shape of a word-level state
//                        machine whose nets fan out widely.
// "threads:0" is findI's own choice: one per core, the second joining after
// the first few milliseconds.  Times are wall clock ("Time"); "CPU" is the processor time of the whole
// process, all threads together.  Memory is measured per size, each in a
// process of its own, by paths_series.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "analysis/paths.h"
#include "analysis/paths_circuits.h"
#include "analysis/paths_compare.h"

namespace {

truua generate(int elements, int inputs, int outputs) {
  paths_testing::tshape shape;
  shape.elements = elements;
  shape.max_inputs = inputs;
  shape.max_outputs = outputs;
  return paths_testing::tcircuits(1).random(shape);
}

const truua& unit_of(int elements) {
  static std::map<int, truua> units;
  auto it = units.find(elements);
  if (it == units.end()) it = units.emplace(elements, generate(elements, 3, 2)).first;
  return it->second;
}

const truua& large_unit() {
  static const truua u = generate(40, 12, 1);
  return u;
}

void count_ports(benchmark::State& state, const truua& unit, std::size_t paths) {
  telset ports = unit.PI;
  for (const telset* s : {&unit.PO, &unit.P}) ports.insert(s->begin(), s->end());
  state.counters["ports"] = static_cast<double>(ports.size());
  state.counters["paths"] = static_cast<double>(paths);
}

void run_find(benchmark::State& state, const truua& unit, unsigned threads) {
  std::ostringstream progress;
  tpenalty penalty;
  std::size_t paths = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto u = std::make_unique<truua>(unit);
    state.ResumeTiming();
    find_paths(*u, progress, penalty, threads);
    state.PauseTiming();
    paths = u->RO.size();
    u.reset();
    state.ResumeTiming();
  }
  count_ports(state, unit, paths);
}

// The plain search; each result is checked against the indexed search, which
// must agree exactly (the check is not timed).
void BM_PlainSearch(benchmark::State& state) {
  const truua& unit = unit_of(static_cast<int>(state.range(0)));
  std::size_t paths = 0;
  for (auto _ : state) {
    state.PauseTiming();
    truua u = unit;
    state.ResumeTiming();
    literal::tpaths search(u);
    std::ostringstream progress;
    search.findI(progress);
    state.PauseTiming();
    const auto indexed = paths_testing::indexed(unit, 0);
    const paths_testing::toutcome plain{u.I, u.II, u.DELTA, u.RO, progress.str(), search.penalty()};
    if (const std::string d = paths_testing::first_difference(plain, indexed); !d.empty()) {
      state.SkipWithError(d.c_str());
    }
    paths = u.RO.size();
    state.ResumeTiming();
  }
  count_ports(state, unit, paths);
}
BENCHMARK(BM_PlainSearch)
    ->ArgName("elements")
    ->Arg(20)
    ->Arg(40)
    ->Arg(75)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

void BM_FindI(benchmark::State& state) {
  run_find(state, unit_of(static_cast<int>(state.range(0))), static_cast<unsigned>(state.range(1)));
}
BENCHMARK(BM_FindI)
    ->ArgNames({"elements", "threads"})
    ->ArgsProduct({{20, 40, 75, 150}, {1, 2, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_FindI_Large(benchmark::State& state) { run_find(state, large_unit(), static_cast<unsigned>(state.range(0))); }
BENCHMARK(BM_FindI_Large)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

std::string out_file() { return (std::filesystem::temp_directory_path() / "ufm-paths-bench.ufm").string(); }

void BM_Write_Large(benchmark::State& state) {
  truua u = large_unit();
  std::ostringstream progress;
  u.findI(progress);
  for (auto _ : state) {
    if (u.WriteFormalUUA(out_file()) != ERR_OK) state.SkipWithError("write failed");
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(out_file())) / 1e6;
  std::filesystem::remove(out_file());
}
BENCHMARK(BM_Write_Large)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

// findI on all cores, then the same write.
void BM_FindIAndWrite_Large(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto u = std::make_unique<truua>(large_unit());
    state.ResumeTiming();
    std::ostringstream progress;
    u->findI(progress);
    if (u->WriteFormalUUA(out_file()) != ERR_OK) state.SkipWithError("write failed");
    state.PauseTiming();
    u.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove(out_file());
}
BENCHMARK(BM_FindIAndWrite_Large)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
