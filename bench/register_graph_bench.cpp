// The register graph: the structural builder (bitsets over the components of
// the dependency graph) against one search per register along the
// transfers, on the shared gate-level circuits b17 and b18_opt when they are
// there (../shared beside the source tree, or $UFM_SHARED), imported once
// into a temporary directory.
//
//   register_graph_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "commands/fewest_scan.h"
#include "frontend/import_design.h"
#include "graph/register_graph.h"
#include "graph/transfer_graph_oracle.h"

namespace {

std::filesystem::path shared_dir() {
  std::filesystem::path beside = std::filesystem::path(UFM_SOURCE_DIR) / ".." / "shared";
  if (std::filesystem::exists(beside)) return beside;
  const char* env = std::getenv("UFM_SHARED");
  return env ? std::filesystem::path(env) : beside;
}

// The circuit `name` of itc99-gate, loaded once; null when it is not there.
const truua* circuit(const std::string& name) {
  static std::map<std::string, truua> loaded;
  if (auto it = loaded.find(name); it != loaded.end()) return &it->second;
  const std::filesystem::path bench = shared_dir() / "itc99-gate" / (name + ".bench");
  if (!std::filesystem::exists(bench)) return nullptr;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ufm-register-graph-bench";
  std::filesystem::create_directories(dir);
  timport_options opt;
  opt.design = bench.string();
  opt.prefix = (dir / name).string();
  opt.quiet = true;
  std::ostringstream out, err;
  truua& u = loaded[name];
  if (import_design(opt, out, err) != ERR_OK || load_unit(opt.prefix, u, err) != ERR_OK) {
    loaded.erase(name);
    return nullptr;
  }
  return &u;
}

void run(benchmark::State& state, const char* name, bool structural) {
  const truua* u = circuit(name);
  if (u == nullptr) {
    state.SkipWithError("the shared circuit is not there");
    return;
  }
  std::size_t edges = 0;
  for (auto _ : state) {
    tregister_graph g = structural ? register_graph(*u) : transfer_oracle::transfer_register_graph(*u);
    edges = g.edges.size();
    benchmark::DoNotOptimize(g);
  }
  state.counters["registers"] = static_cast<double>(u->R.size());
  state.counters["edges"] = static_cast<double>(edges);
}

void BM_Structural(benchmark::State& state, const char* name) { run(state, name, true); }
void BM_SearchPerRegister(benchmark::State& state, const char* name) { run(state, name, false); }

BENCHMARK_CAPTURE(BM_Structural, b17, "b17")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchPerRegister, b17, "b17")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Structural, b18_opt, "b18_opt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchPerRegister, b18_opt, "b18_opt")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
