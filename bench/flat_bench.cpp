// The big relations' containers: the B-trees the model used before, and the
// flat relations (sorted base + overlay) it uses now, on the operations the
// model's work is made of.
//
//   flat_bench [--benchmark_filter=...]
//
// DELTA-like maps (pair of ports -> distance) and RO-like multimaps (pair of
// ports -> a few ports), filled in key order as a reader or the path search
// fills them; then iterated as the writer does, searched, and changed at
// random places as the loop cutting does (a tenth of a percent of the
// entries).  Sizes: 1 M and 8 M entries.  RO is also set against the flat
// multimap of sequences it was before its prefix trees.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "model/types.h"

namespace {

using tbtree_delta = tbtree_map<tpair, std::int32_t>;
using tbtree_ro = tbtree_multimap<tpair, tsequence>;
// The paths as the model held them before its prefix trees: each with its
// own sequence, in a flat relation.
using tflat_ro = tflat_multimap<tpair, tsequence>;

// Keys as a model has them: each source port with a run of targets.
tpair key_at(std::int64_t i) { return tpair{static_cast<tid>(i / 4096 + 1), static_cast<tid>(i % 4096 + 1)}; }

template <class C>
void fill(C& c, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) {
    if constexpr (std::is_same_v<typename C::value_type, std::pair<const tpair, std::int32_t>>) {
      c.emplace_hint(c.end(), key_at(i), static_cast<std::int32_t>(i & 255));
    } else {
      tsequence ports{key_at(i).f, 7, 9, key_at(i).s};
      c.emplace_hint(c.end(), key_at(i), ports);
    }
  }
}

template <class C>
void BM_FillInOrder(benchmark::State& state) {
  for (auto _ : state) {
    C c;
    fill(c, state.range(0));
    benchmark::DoNotOptimize(c.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class C>
void BM_Iterate(benchmark::State& state) {
  C c;
  fill(c, state.range(0));
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const auto& [k, v] : c) sum += k.s;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class C>
void BM_FindRandom(benchmark::State& state) {
  C c;
  fill(c, state.range(0));
  std::mt19937_64 rng(1);
  for (auto _ : state) {
    auto it = c.find(key_at(static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(state.range(0)))));
    benchmark::DoNotOptimize(it);
  }
  state.SetItemsProcessed(state.iterations());
}

// The loop cutting's changes: new keys between the old ones and erased
// entries, then one iteration (the write).
template <class C>
void BM_ChangeThenIterate(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    C c;
    fill(c, n);
    std::mt19937_64 rng(2);
    state.ResumeTiming();
    for (std::int64_t i = 0; i < n / 1000; ++i) {
      tpair k = key_at(static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n)));
      c.erase(k);
      k.s += 5000;  // beyond the run: a new key
      if constexpr (std::is_same_v<typename C::value_type, std::pair<const tpair, std::int32_t>>)
        c.insert({k, 1});
      else
        c.insert({k, tsequence{k.f, k.s}});
    }
    std::int64_t sum = 0;
    for (const auto& [k, v] : c) sum += k.s;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

#define UFM_BENCH_BOTH(BM, BTREE, FLAT)                                                     \
  BENCHMARK_TEMPLATE(BM, BTREE)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond); \
  BENCHMARK_TEMPLATE(BM, FLAT)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond)

UFM_BENCH_BOTH(BM_FillInOrder, tbtree_delta, tdelta);
UFM_BENCH_BOTH(BM_Iterate, tbtree_delta, tdelta);
UFM_BENCH_BOTH(BM_FindRandom, tbtree_delta, tdelta);
UFM_BENCH_BOTH(BM_ChangeThenIterate, tbtree_delta, tdelta);
UFM_BENCH_BOTH(BM_FillInOrder, tbtree_ro, tro);
UFM_BENCH_BOTH(BM_Iterate, tbtree_ro, tro);
UFM_BENCH_BOTH(BM_ChangeThenIterate, tbtree_ro, tro);
#define UFM_BENCH_ONE(BM, C) BENCHMARK_TEMPLATE(BM, C)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond)
UFM_BENCH_ONE(BM_FillInOrder, tflat_ro);
UFM_BENCH_ONE(BM_Iterate, tflat_ro);
UFM_BENCH_ONE(BM_ChangeThenIterate, tflat_ro);

}  // namespace

BENCHMARK_MAIN();
