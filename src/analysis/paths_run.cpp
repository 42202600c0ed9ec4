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
//
// The result takes memory quadratic in the ports (a distance per pair) and
// paths without a bound known in advance.  The run estimates what the model
// will hold and stops, with a tlimit_error, before the estimate passes the
// memory limit: at once when the distances alone would not fit, as soon as
// the paths appended make the total pass it, and inside the search of one
// source whose own paths (in gate-level circuits they can explode) would
// take more than its share of what is left, each thread's search getting an
// equal share.
#include "analysis/paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "analysis/paths_progress.h"
#include "analysis/port_graph.h"
#include "analysis/source_search.h"
#include "common/memory_limit.h"

namespace {

// Bytes the model takes per entry, as measured on large units: a DELTA entry
// with its share of I and II, and a path of RO besides its ports.
constexpr std::uint64_t kPairBytes = 16;
constexpr std::uint64_t kPathBytes = tsource_search::kPathBytes;
constexpr std::uint64_t kPortBytes = tsource_search::kPortBytes;

class tpaths_run {
 public:
  tpaths_run(truua& u, std::ostream& f)
      : u_(u),
        g_(u),
        progress_(f, static_cast<std::size_t>(g_.size())),
        rows_(static_cast<std::size_t>(g_.size())),
        finished_(static_cast<std::size_t>(g_.size())),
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

  // The memory the result will take at least; throws tlimit_error when it
  // does not fit in what the limit leaves.
  void check_fixed_cost(unsigned threads);
  // What the search of one more source may take.
  std::uint64_t source_budget() const;
  // The error for a source whose paths alone passed its budget.
  tlimit_error source_too_big(std::int32_t s, const tsource_overflow& o) const;
  // Stops the run: no further source is claimed or appended.  A thread that
  // failed hands over its exception.
  void stop(std::exception_ptr failure = nullptr);
  // After the threads ended: throws what stopped the run, if anything.
  void rethrow();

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

  std::atomic<bool> stopped_{false};
  std::exception_ptr failure_;  // under m_
  std::uint64_t budget_ = 0;    // bytes the result may take
  std::uint64_t fixed_ = 0;     // bytes of the distances and search rows
  unsigned threads_ = 1;
  std::atomic<std::uint64_t> path_bytes_{0};  // bytes of the paths appended so far
  std::atomic<std::uint64_t> paths_{0};       // paths appended so far
};

void tpaths_run::check_fixed_cost(unsigned threads) {
  const auto n = static_cast<std::uint64_t>(g_.size());
  const std::uint64_t limit = memory_limit(), held = resident_bytes();
  budget_ = limit > held ? limit - held : 0;
  threads_ = std::max(threads, 1u);
  fixed_ = n * n * kPairBytes + n * sizeof(std::uint32_t) * threads;
  if (fixed_ > budget_) {
    throw tlimit_error("transparency paths: " + std::to_string(n) + " ports give " + std::to_string(n * n) +
                       " port pairs, about " + size_text(fixed_) + " for their distances alone; " + size_text(budget_) +
                       " of the limit of " + size_text(limit) + " are free");
  }
}

std::uint64_t tpaths_run::source_budget() const {
  const std::uint64_t used = fixed_ + path_bytes_.load();
  return used >= budget_ ? 0 : (budget_ - used) / threads_;
}

tlimit_error tpaths_run::source_too_big(std::int32_t s, const tsource_overflow& o) const {
  const std::uint64_t before = paths_.load();
  return tlimit_error("transparency paths: " + std::to_string(g_.size()) + " ports and more than " +
                      std::to_string(before + o.paths) + " paths, about " +
                      size_text(fixed_ + path_bytes_.load() + o.bytes) + "; source port " + std::to_string(g_.id(s)) +
                      " alone has more than " + std::to_string(o.paths) + " paths, about " + size_text(o.bytes) +
                      ", after " + std::to_string(before) + " paths of earlier source ports; " + size_text(budget_) +
                      " of the limit of " + size_text(memory_limit()) + " were free");
}

void tpaths_run::stop(std::exception_ptr failure) {
  {
    std::lock_guard lock(m_);
    if (failure && !failure_) failure_ = failure;
  }
  stopped_.store(true);
  cv_.notify_all();
}

void tpaths_run::rethrow() {
  if (failure_) std::rethrow_exception(failure_);
  if (stopped_.load()) {
    throw tlimit_error("transparency paths: " + std::to_string(g_.size()) + " ports and more than " +
                       std::to_string(paths_.load()) + " paths, about " + size_text(fixed_ + path_bytes_.load()) +
                       " after " + std::to_string(appended_) + " of " + std::to_string(g_.size()) + " source ports; " +
                       size_text(budget_) + " of the limit of " + size_text(memory_limit()) + " were free");
  }
}

void tpaths_run::work(bool appends, const std::function<void()>& after_each) {
  tsource_search search(g_);
  const tsource_search::tdropped dropped = [this](std::int32_t from, std::size_t step) {
    return this->dropped(from, step);
  };
  for (;;) {
    if (stopped_.load()) break;
    const std::int32_t s = next_.fetch_add(1);
    if (s >= g_.size()) break;
    try {
      search.run(s, dropped, source_budget());
    } catch (const tsource_overflow& o) {
      throw source_too_big(s, o);
    }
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
    cv_.wait(lock, [&] { return done.load(std::memory_order_acquire) || stopped_.load(); });
  }
  return zero_[step] ? 0 : 1;
}

void tpaths_run::append_ready() {
  while (appended_ < g_.size() && !stopped_.load()) {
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
  while (appended_ < g_.size() && !stopped_.load()) {
    {
      std::unique_lock lock(m_);
      cv_.wait(lock, [&] { return rows_[static_cast<std::size_t>(appended_)] != nullptr || stopped_.load(); });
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
  std::uint64_t bytes = 0;
  for (tsequence& seq : row.paths) {
    bytes += kPathBytes + kPortBytes * seq.size();
    const tpair key{seq.front(), seq.back()};
    u_.RO.emplace_hint(u_.RO.end(), key, std::move(seq));
  }
  path_bytes_ += bytes;
  paths_ += row.paths.size();
  if (fixed_ + path_bytes_.load() > budget_) stop();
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
  run.check_fixed_cost(threads);
  std::vector<std::thread> helpers;
  const auto start_helpers = [&] {
    for (unsigned i = 1; i < threads; ++i) {
      try {
        helpers.emplace_back([&run] {
          try {
            run.work(false);
          } catch (...) {
            run.stop(std::current_exception());
          }
        });
      } catch (const std::system_error&) {
        break;  // fewer threads do the same work
      }
    }
  };
  try {
    if (!automatic || threads == 1) {
      start_helpers();
      run.work(true);
    } else {
      // A helper costs its start and the first touch of its stack and heap,
      // more than the whole search of a small unit: helpers join only once
      // the search has run for a while.  Which thread searches a source does
      // not change the result.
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
  } catch (...) {
    run.stop(std::current_exception());
  }
  for (auto& t : helpers) t.join();
  run.rethrow();
  run.finish(penalty);
}
