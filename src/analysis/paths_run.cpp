// The transparency-path search spread over threads.
//
// Every source port is searched on its own (source_search.h), the sources
// spread over threads in ascending order of claim; the calling thread appends
// the finished rows to the model in source order, so the model's containers
// are filled by appending at their ends and the result does not depend on the
// threads.  Only the calling thread touches the model: its containers take
// their nodes from a per-thread pool that a short-lived helper would leave
// behind half used.
//
// A source reads one thing that another source writes: the DELTA of a
// transfer step (u, x) out of an earlier port u, which u's own search may have
// lowered from 1 to 0.  The port graph marks the few steps where that can
// happen, and a source that needs such a step waits for u; sources are
// claimed in ascending order, so the lowest unfinished source never waits.
#include "analysis/paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "analysis/paths_progress.h"
#include "analysis/port_graph.h"
#include "analysis/source_search.h"

namespace {

class tpaths_run {
 public:
  tpaths_run(truua& u, std::ostream& f)
      : u_(u), g_(u), progress_(f, static_cast<std::size_t>(g_.size())),
        rows_(static_cast<std::size_t>(g_.size())), finished_(static_cast<std::size_t>(g_.size())),
        zero_(g_.any_may_drop_to_zero() ? g_.step_count() : 0) {}

  std::int32_t sources() const { return g_.size(); }
  // Some source is not claimed yet.
  bool unclaimed() const { return next_.load() < g_.size(); }

  // Searches sources until none is left; the calling thread passes `appends`
  // and also appends finished rows in between, and calls `after_each` after
  // each of its sources.
  void work(bool appends, const std::function<void()>& after_each = {});
  // Appends every row, waiting for those still being searched.
  void append_all();
  // Ends the progress display and hands over the last source's path counts.
  void finish(tpenalty& penalty);

 private:
  std::int32_t dropped(std::int32_t from, std::size_t step);
  void append_ready();
  void append(std::int32_t s, tsource_row& row);

  truua& u_;
  const tport_graph g_;
  tpaths_progress progress_;
  std::atomic<std::int32_t> next_{0};
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<tsource_row>> rows_;  // under m_, until appended
  std::vector<std::atomic<bool>> finished_;         // the source's zero_ flags are set
  std::vector<std::uint8_t> zero_;                  // per marked step: its DELTA is 0
  std::int32_t appended_ = 0;                       // the calling thread's own
  std::vector<std::pair<tid, int>> last_counts_;
};

void tpaths_run::work(bool appends, const std::function<void()>& after_each) {
  tsource_search search(g_);
  const tsource_search::tdropped dropped = [this](std::int32_t from, std::size_t step) {
    return this->dropped(from, step);
  };
  for (;;) {
    const std::int32_t s = next_.fetch_add(1);
    if (s >= g_.size()) break;
    search.run(s, dropped);
    if (!zero_.empty()) {
      const std::size_t base = g_.step_base(s);
      const auto steps = g_.steps(s);
      for (std::size_t k = 0; k < steps.size(); ++k) {
        if (steps[k].may_drop_to_zero) zero_[base + k] = search.delta(steps[k].to) == 0;
      }
    }
    auto row = std::make_unique<tsource_row>(search.materialise());
    {
      std::lock_guard lock(m_);
      rows_[static_cast<std::size_t>(s)] = std::move(row);
      finished_[static_cast<std::size_t>(s)].store(true, std::memory_order_release);
    }
    cv_.notify_all();
    progress_.source_done();
    if (appends) append_ready();
    if (after_each) after_each();
  }
}

std::int32_t tpaths_run::dropped(std::int32_t from, std::size_t step) {
  auto& done = finished_[static_cast<std::size_t>(from)];
  if (!done.load(std::memory_order_acquire)) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return done.load(std::memory_order_acquire); });
  }
  return zero_[step] ? 0 : 1;
}

void tpaths_run::append_ready() {
  while (appended_ < g_.size()) {
    std::unique_ptr<tsource_row> row;
    {
      std::lock_guard lock(m_);
      row = std::move(rows_[static_cast<std::size_t>(appended_)]);
    }
    if (!row) return;
    append(appended_++, *row);
  }
}

void tpaths_run::append_all() {
  while (appended_ < g_.size()) {
    {
      std::unique_lock lock(m_);
      cv_.wait(lock, [&] { return rows_[static_cast<std::size_t>(appended_)] != nullptr; });
    }
    append_ready();
  }
}

void tpaths_run::append(std::int32_t s, tsource_row& row) {
  const tid from = g_.id(s);
  for (std::int32_t x = 0; x < g_.size(); ++x) {
    const tpair key{from, g_.id(x)};
    const std::uint32_t cell = row.cell[static_cast<std::size_t>(x)];
    u_.DELTA.emplace_hint(u_.DELTA.end(), key, tsource_row::delta(cell));
    if (cell & tsource_row::kI) u_.I.insert(u_.I.end(), key);
    if (cell & tsource_row::kII) u_.II.insert(u_.II.end(), key);
  }
  for (tsequence& seq : row.paths) {
    const tpair key{seq.front(), seq.back()};
    u_.RO.emplace_hint(u_.RO.end(), key, std::move(seq));
  }
  if (s + 1 == g_.size()) last_counts_ = std::move(row.counts);
}

// Every source starts by emptying the table, so without a source it keeps
// what it held.
void tpaths_run::finish(tpenalty& penalty) {
  progress_.finish();
  if (g_.size() == 0) return;
  penalty.clear();
  for (const auto& [port, count] : last_counts_) penalty.set(port, count);
}

}  // namespace

void find_paths(truua& u, std::ostream& progress, tpenalty& penalty, unsigned threads) {
  u.I.clear();
  u.II.clear();
  u.DELTA.clear();
  u.RO.clear();
  tpaths_run run(u, progress);
  const bool automatic = threads == 0;
  if (automatic) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, static_cast<unsigned>(std::max(run.sources(), 1)));
  std::vector<std::thread> helpers;
  const auto start_helpers = [&] {
    for (unsigned i = 1; i < threads; ++i) {
      try {
        helpers.emplace_back([&run] { run.work(false); });
      } catch (const std::system_error&) {
        break;  // fewer threads do the same work
      }
    }
  };
  if (!automatic || threads == 1) {
    start_helpers();
    run.work(true);
  } else {
    // A helper costs its start and the first touch of its stack and heap,
    // more than the whole search of a small unit: helpers join only once the
    // search has run for a while.  Which thread searches a source does not
    // change the result.
    const auto begin = std::chrono::steady_clock::now();
    bool started = false;
    run.work(true, [&] {
      if (!started && run.unclaimed() && std::chrono::steady_clock::now() - begin > std::chrono::milliseconds(5)) {
        started = true;
        start_helpers();
      }
    });
  }
  run.append_all();
  for (auto& t : helpers) t.join();
  run.finish(penalty);
}
