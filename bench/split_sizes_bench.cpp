// The work around each bound of common/split_sizes.h, on one thread and
// shared, on generated models and databases:
//
//   load/<MiB>/one|shared    loading a model file by one reader or by the
//                            readers its size calls for (kSharedReadFrom,
//                            kReadPartBytes); load/<MiB>/readers:<n> by n
//                            (kMostReaders)
//   write/<RO>/one|shared    writing a model to /dev/null, its RO and DELTA
//                            lists by one thread or by the list writers
//                            (kListSharedFrom); write/<RO>/writers:<n> by n
//                            (kMostListWriters)
//   scan/<RO>/one|shared     the virtual-loop scan, thread budget 1 or all
//                            the cores (kScanSharedFrom)
//   listing/<RO>/threads:<n> the path store listing RO's entries by port
//                            (kListingSharedFrom)
//   pass/<n>/threads:<t>     a pass rule at a port that n entries pass
//                            (kPassSharedFrom)
//   import/<gates>/threads:<n>  a database imported by n threads
//                            (kImportSharedFrom; at 15 threads 12 read the
//                            connections ahead, kMostAheadThreads)
//
//   split_sizes_bench [--benchmark_filter=...]   (UFM_SPLIT_DIR: where the
//                                                 inputs go, /tmp/ufm-split)
//
// Inputs are generated on the first run by gen_model and gen_db, which must
// be beside this binary.  Each case is repeated five times; compare the
// medians (bench/split_sizes.sh prints them as ratios).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ruua.h"
#include "common/thread_budget.h"
#include "common/tuning.h"
#include "import/dbwriter.h"
#include "loops/path_store.h"
#include "loops/port_slots.h"
#include "loops/scans.h"
#include "model/uua.h"

namespace {

namespace fs = std::filesystem;

fs::path g_dir;
fs::path g_bin;

constexpr int kRepetitions = 5;

bool run(const std::string& cmd) { return std::system((cmd + " > /dev/null").c_str()) == 0; }

// A model of gen_model, made once: `elements` cells, `paths` walks asked for.
std::string model(long elements, long paths) {
  const fs::path f = g_dir / ("m" + std::to_string(elements) + "_" + std::to_string(paths) + ".ufm");
  if (!fs::exists(f) &&
      !run((g_bin / "gen_model").string() + " " + f.string() + " --elements " + std::to_string(elements) +
           " --register-every 10 --paths " + std::to_string(paths) + " --seed 3")) {
    return {};
  }
  return f.string();
}

std::unique_ptr<tuua> load(const std::string& f) {
  auto u = std::make_unique<tuua>();
  std::ostringstream out;
  if (u->LoadFormalUUA(f, out) != ERR_OK) return nullptr;
  return u;
}

std::string mib(const std::string& f) { return std::to_string((fs::file_size(f) + (1 << 19)) >> 20) + "MiB"; }

// Runs the benchmark with the knobs and budget given, and puts them back.
struct tsetting {
  ttuning tuning = ::tuning();
  unsigned budget = 0;
};

template <class F>
void add(const std::string& name, const tsetting& s, int iterations, F body) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [s, body](benchmark::State& state) {
                                 const ttuning_scope scope(s.tuning);
                                 set_thread_budget(s.budget);
                                 body(state);
                                 set_thread_budget(0);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(iterations)
      ->Repetitions(kRepetitions)
      ->ReportAggregatesOnly(true);
}

tsetting one_reader() {
  tsetting s;
  s.tuning.shared_read_from = UINT64_MAX;
  return s;
}

tsetting readers(unsigned n) {
  tsetting s;
  s.tuning.shared_read_from = 0;
  s.tuning.readers = n;
  return s;
}

void load_cases() {
  auto body = [](const std::string& f) {
    return [f](benchmark::State& state) {
      for (auto _ : state) {
        auto u = load(f);
        if (!u) state.SkipWithError("load failed");
        state.PauseTiming();
        u.reset();
        state.ResumeTiming();
      }
      state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(f)));
    };
  };
  // About 10, 16, 24, 30, 34 and 50 MiB: around kSharedReadFrom, 16 MiB, and
  // the 32 MiB it was.
  for (long paths : {120'000L, 250'000L, 450'000L, 580'000L, 700'000L, 1'100'000L}) {
    const std::string f = model(20'000, paths);
    // Shared as the size calls for: one per kReadPartBytes, two at least.
    tsetting shared = readers(0);
    add("load/" + mib(f) + "/one", one_reader(), 4, body(f));
    add("load/" + mib(f) + "/shared", shared, 4, body(f));
  }
  const std::string big = model(20'000, 2'200'000);  // about 93 MiB
  for (unsigned n : {2u, 4u, 6u, 8u, 12u}) {
    add("load/" + mib(big) + "/readers:" + std::to_string(n), readers(n), 2, body(big));
  }
  const std::string mid = model(20'000, 580'000);
  for (unsigned n : {2u, 4u}) add("load/" + mib(mid) + "/readers:" + std::to_string(n), readers(n), 4, body(mid));
}

void write_cases() {
  auto body = [](const std::string& f) {
    return [f](benchmark::State& state) {
      const auto u = load(f);
      if (!u) {
        state.SkipWithError("load failed");
        return;
      }
      for (auto _ : state) {
        if (u->WriteFormalUUA("/dev/null") != ERR_OK) state.SkipWithError("write failed");
      }
      state.counters["RO"] = static_cast<double>(u->RO.size());
      state.counters["DELTA"] = static_cast<double>(u->DELTA.size());
    };
  };
  auto writers = [](unsigned n) {
    tsetting s;
    s.tuning.list_writers = n;
    return s;
  };
  // RO about 0.9, 1.1 and 3.6 times kListSharedFrom entries.
  for (long paths : {280'000L, 340'000L, 1'100'000L}) {
    const std::string f = model(20'000, paths);
    const std::string at = "write/" + std::to_string(paths * 85 / 100000) + "k";
    add(at + "/one", writers(1), 8, body(f));
    add(at + "/shared", writers(0), 8, body(f));
    if (paths == 1'100'000L) {
      for (unsigned n : {4u, 8u, 12u}) add(at + "/writers:" + std::to_string(n), writers(n), 8, body(f));
    }
  }
}

void scan_cases() {
  auto body = [](const std::string& f) {
    return [f](benchmark::State& state) {
      const auto u = load(f);
      if (!u) {
        state.SkipWithError("load failed");
        return;
      }
      for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<tuua>(*u);
        tro loopscut;
        std::ostringstream out;
        scan_register_loops(*copy, loopscut, out);
        state.ResumeTiming();
        scan_virtual_loops(*copy, loopscut, out);
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
      }
      state.counters["RO"] = static_cast<double>(u->RO.size());
    };
  };
  // RO about 0.9, 1.1, 2 and 4.4 times kScanSharedFrom entries (1024; it was
  // 4096).
  for (long paths : {1'080L, 1'330L, 2'400L, 5'300L}) {
    const std::string f = model(2'000, paths);
    const std::string at = "scan/" + std::to_string(paths * 85 / 100);
    tsetting one;
    one.budget = 1;
    add(at + "/one", one, 4, body(f));
    add(at + "/shared", tsetting{}, 4, body(f));
  }
}

// n random paths of 8 ports among 10,000, each passing port 1 in the middle;
// every tenth port watched, as first and second end.
struct tpaths {
  tro RO;
  std::vector<tid> ports;
  explicit tpaths(std::size_t n) {
    std::mt19937 rng(1);
    for (std::size_t i = 0; i < n; ++i) {
      tsequence seq;
      for (int k = 0; k < 8; ++k) seq.push_back(k == 4 ? tid{1} : static_cast<tid>(2 + rng() % 10'000));
      RO.insert({tpair{seq.front(), seq.back()}, seq});
    }
    for (tid p = 1; p < 10'002; p += 10) ports.push_back(p);
  }
};

void store_cases() {
  auto store_body = [](std::size_t n, unsigned threads, bool pass) {
    return [n, threads, pass](benchmark::State& state) {
      tpaths paths(n);
      const tportslots watched(paths.ports);
      const std::vector<std::uint8_t> roles(watched.size(), tpathstore::kFirst | tpathstore::kSecond);
      for (auto _ : state) {
        if (!pass) {
          tpathstore store(paths.RO, watched, roles, threads);
          benchmark::DoNotOptimize(store.entries());
          continue;
        }
        state.PauseTiming();
        auto store = std::make_unique<tpathstore>(paths.RO, watched, roles, threads);
        std::vector<tpathstore::tidx> changed;
        state.ResumeTiming();
        // Port 1 takes a new port before it: every entry is asked.
        store->pass_through(1, 20'000, 2, changed);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
      }
    };
  };
  const unsigned most = std::min(machine_cores(), kMostCutThreads);
  // RO around kListingSharedFrom, 1 << 15, and the 1 << 16 it was.
  for (std::size_t n :
       {std::size_t{29'000}, std::size_t{36'000}, std::size_t{58'000}, std::size_t{72'000}, std::size_t{1} << 17}) {
    for (unsigned t : {1u, most}) {
      add("listing/" + std::to_string(n) + "/threads:" + std::to_string(t), tsetting{}, 10, store_body(n, t, false));
    }
  }
  // Entries about 0.5, 0.9, 1.1, 2, 4 and 8 times kPassSharedFrom.
  for (std::size_t n : {std::size_t{1} << 13, std::size_t{14'500}, std::size_t{18'000}, std::size_t{1} << 15,
                        std::size_t{1} << 16, std::size_t{1} << 17}) {
    for (unsigned t : {1u, most}) {
      add("pass/" + std::to_string(n) + "/threads:" + std::to_string(t), tsetting{}, 20, store_body(n, t, true));
    }
  }
}

void import_cases() {
  auto body = [](const std::string& prefix, unsigned threads) {
    return [prefix, threads](benchmark::State& state) {
      truua described;
      int fels = 0;
      if (described.parsevhc(prefix + ".vhc", fels) != ERR_OK || described.parseexc(prefix + ".exc") != ERR_OK) {
        state.SkipWithError("cannot read the descriptions");
        return;
      }
      const tdbfiles files = dbfile_names(prefix);
      int nprv = 0, nbrn = 0;
      for (auto _ : state) {
        state.PauseTiming();
        auto u = std::make_unique<truua>();
        u->vhc = described.vhc;
        u->exc = described.exc;
        u->threads = threads;
        state.ResumeTiming();
        if (u->LoadUUA(files.prv, files.brn, files.spj, files.spi, nprv, nbrn) != ERR_OK) {
          state.SkipWithError("load failed");
        }
        state.PauseTiming();
        u.reset();
        state.ResumeTiming();
      }
      state.counters["gates"] = nbrn;
    };
  };
  const unsigned cores = machine_cores();
  // Around kImportSharedFrom, 1 << 15 gates, and the 1 << 16 it was; then a
  // large one for the threads that read ahead.
  for (long gates : {16'384L, 29'000L, 36'000L, 58'000L, 72'000L, 131'072L, 1'000'000L}) {
    const fs::path prefix = g_dir / ("db" + std::to_string(gates));
    if (!fs::exists(prefix.string() + ".spi") &&
        !run((g_bin / "gen_db").string() + " " + prefix.string() + " --gates " + std::to_string(gates) + " --seed 7")) {
      continue;
    }
    std::vector<unsigned> threads = {1u, cores};
    if (gates == 1'000'000L) threads = {4u, 8u, 12u, cores};
    for (unsigned t : threads) {
      add("import/" + std::to_string(gates) + "/threads:" + std::to_string(t), tsetting{}, gates < 1'000'000L ? 4 : 1,
          body(prefix.string(), t));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* dir = std::getenv("UFM_SPLIT_DIR");
  g_dir = dir != nullptr ? fs::path(dir) : fs::temp_directory_path() / "ufm-split";
  fs::create_directories(g_dir);
  g_bin = fs::canonical("/proc/self/exe").parent_path();
  load_cases();
  write_cases();
  scan_cases();
  store_cases();
  import_cases();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
