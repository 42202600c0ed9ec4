// The transparency-path search spread over threads.
//
// Every source port is searched on its own (source_search.h), the sources
// taken in ascending order by the threads of an ordered hand-over
// (common/in_order.h); the calling thread appends the finished rows to the
// model in source order, so the model's containers are filled by appending at
// their ends and the result does not depend on the threads.  Only the calling
// thread touches the model, whose containers take their nodes from a pool of
// the thread that makes them.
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
// take more than what is left.  The threads draw on one budget: a search
// claims bytes as its paths grow, a row made ahead of the one appended (up to
// the hand-over's window) keeps what its paths take, and a thread that finds
// too little left searches no further source.
#include "analysis/paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <vector>

#include "analysis/paths_progress.h"
#include "analysis/port_graph.h"
#include "analysis/source_search.h"
#include "common/in_order.h"
#include "common/memory_limit.h"
#include "common/split_sizes.h"

namespace {

// What a helper thread holds besides its claims (its stack, the allocator's
// arena and the pool's chunk that it carves from, its search's arrays), as
// measured on b14: 15 threads peaked 160 MiB above one.
constexpr std::uint64_t kHelperBytes = std::uint64_t{10} << 20;

// A source gives up when a source it waits for will never be searched.
struct tgiven_up {};

// A source's row as handed over, with what its paths take; a source not
// searched, or given up, because the budget was taken is handed over as
// `skipped`.
struct trow_item {
  tsource_row row;
  std::uint64_t bytes = 0;
  bool skipped = false;
};

class tpaths_run {
 public:
  tpaths_run(truua& u, std::ostream& f)
      : u_(u),
        g_(u),
        progress_(f, static_cast<std::size_t>(g_.size())),
        finished_(static_cast<std::size_t>(g_.size())),
        zero_(g_.any_may_drop_to_zero() ? g_.step_count() : 0) {}

  std::int32_t sources() const { return g_.size(); }

  // The memory the result will take at least; throws tlimit_error when it
  // does not fit in what the limit leaves.  Answers the threads to search
  // on, at most `threads`: fewer where the helpers' own memory would take
  // more than half of what is left.
  unsigned check_fixed_cost(unsigned threads);
  // Searches every source on up to `threads` threads, the helpers asked
  // for once the calling thread has searched for `helpers_after`, and
  // appends the rows in source order; stops when the result passes the
  // budget.  Throws what a search threw, as one thread would have.
  void run(unsigned threads, std::chrono::nanoseconds helpers_after);
  // After the run: throws what stopped it, if anything.
  void rethrow();
  // Ends the progress display and hands over the last source's path counts.
  void finish(tpenalty& penalty);

 private:
  // Bytes of the budget not taken.
  std::uint64_t left() const;
  // Takes `bytes` of the budget; false, taking nothing, when they are not left.
  bool claim(std::uint64_t bytes);
  // The error for a source whose paths passed what it could claim.
  // `claimed`: what it held.
  tlimit_error source_too_big(std::int32_t s, const tsource_overflow& o, std::uint64_t claimed) const;
  void search(tsource_search& search, std::int32_t s, tsource_row& row);
  std::int32_t dropped(std::int32_t from, std::size_t step);
  // False when the result passed the budget.
  bool append(std::int32_t s, trow_item& item);

  truua& u_;
  const tport_graph g_;
  tpaths_progress progress_;
  tin_order<trow_item>* order_ = nullptr;
  std::vector<std::atomic<bool>> finished_;  // the source's zero_ flags are set
  std::vector<std::uint8_t> zero_;           // per marked step: its DELTA is 0
  std::int32_t appended_ = 0;                // the calling thread's own
  std::vector<std::pair<tid, int>> last_counts_;

  bool stopped_ = false;      // by the budget, the calling thread's own
  std::uint64_t budget_ = 0;  // bytes the result may take
  std::uint64_t fixed_ = 0;   // bytes of the distances and search rows
  unsigned threads_ = 1;
  std::atomic<std::uint64_t> path_bytes_{0};  // bytes of the paths appended so far
  // Bytes of the paths appended, of the rows made ahead and of the searches'
  // claims.
  std::atomic<std::uint64_t> taken_{0};
  std::atomic<std::uint64_t> paths_{0};  // paths appended so far
};

unsigned tpaths_run::check_fixed_cost(unsigned threads) {
  const auto n = static_cast<std::uint64_t>(g_.size());
  const std::uint64_t limit = memory_limit(), held = resident_bytes();
  budget_ = limit > held ? limit - held : 0;
  threads_ = std::max(threads, 1u);
  fixed_ = n * n * kPairBytes + n * sizeof(std::uint32_t) * threads;
  check_distances_fit(n, fixed_, budget_);
  const std::uint64_t helpers = std::min<std::uint64_t>(threads_ - 1, (budget_ - fixed_) / 2 / kHelperBytes);
  threads_ = static_cast<unsigned>(helpers) + 1;
  taken_ = helpers * kHelperBytes;
  return threads_;
}

std::uint64_t tpaths_run::left() const {
  const std::uint64_t used = fixed_ + taken_.load();
  return used >= budget_ ? 0 : budget_ - used;
}

bool tpaths_run::claim(std::uint64_t bytes) {
  std::uint64_t was = taken_.load();
  do {
    if (fixed_ + was > budget_ || bytes > budget_ - fixed_ - was) return false;
  } while (!taken_.compare_exchange_weak(was, was + bytes));
  return true;
}

tlimit_error tpaths_run::source_too_big(std::int32_t s, const tsource_overflow& o, std::uint64_t claimed) const {
  const std::uint64_t before = paths_.load();
  return tlimit_error("transparency paths: " + std::to_string(g_.size()) + " ports and more than " +
                      std::to_string(before + o.paths) + " paths; source port " + std::to_string(g_.id(s)) +
                      " alone has more than " + std::to_string(o.paths) + " paths and would need more than " +
                      size_text(o.bytes) + ", more than the " + size_text(claimed + left()) + " left for it after " +
                      std::to_string(before) + " paths of earlier source ports; " + size_text(budget_) +
                      " of the limit of " + size_text(memory_limit()) + " were free");
}

void tpaths_run::rethrow() {
  if (!stopped_) return;
  // What the sources not appended would need, at the mean of those that were.
  const auto left = static_cast<std::uint64_t>(g_.size() - appended_);
  const std::uint64_t more = appended_ > 0 ? path_bytes_.load() / static_cast<std::uint64_t>(appended_) * left : 0;
  const std::uint64_t used = fixed_ + path_bytes_.load();
  throw tlimit_error("transparency paths: " + std::to_string(g_.size()) + " ports and more than " +
                     std::to_string(paths_.load()) + " paths, about " + size_text(used) + " after " +
                     std::to_string(appended_) + " of " + std::to_string(g_.size()) + " source ports; the " +
                     std::to_string(left) + " source ports left would need about " + size_text(more) +
                     " more at the mean of those searched; " + size_text(budget_) + " of the limit of " +
                     size_text(memory_limit()) + " were free");
}

void tpaths_run::run(unsigned threads, std::chrono::nanoseconds helpers_after) {
  tin_order<trow_item> order(static_cast<std::size_t>(g_.size()),
                             {.threads = threads, .window = 64 * std::size_t{threads}, .enlist_after = helpers_after});
  order_ = &order;
  const tsource_search::tdropped dropped = [this](std::int32_t from, std::size_t step) {
    return this->dropped(from, step);
  };
  order.run([&] { return tsource_search(g_); },
            [&](tsource_search& search, std::size_t s, trow_item& item) {
              if (order.dropped(s)) return;
              item.skipped = left() == 0;
              if (item.skipped) return;
              // Claimed in steps of a quarter of what the paths take, so
              // that a large source asks seldom and a small one holds little.
              std::uint64_t claimed = 0;
              const tsource_search::tgrow grow = [&](std::uint64_t need) {
                const std::uint64_t step = std::max<std::uint64_t>(need / 4, 64 << 10);
                if (claim(need - claimed + step)) {
                  claimed = need + step;
                } else if (claim(need - claimed)) {
                  claimed = need;
                }
                return claimed;
              };
              try {
                search.run(static_cast<std::int32_t>(s), dropped, 0, grow);
              } catch (const tsource_overflow& o) {
                taken_ -= claimed;
                // A source that holds less than half of what was free has
                // run into what the others hold: the run as a whole is what
                // does not fit.
                if (2 * claimed < budget_ - fixed_) {
                  item.skipped = true;
                  return;
                }
                throw source_too_big(static_cast<std::int32_t>(s), o, claimed);
              } catch (...) {
                taken_ -= claimed;
                throw;
              }
              if (!zero_.empty()) {
                const std::size_t base = g_.step_base(static_cast<std::int32_t>(s));
                const auto steps = g_.steps(static_cast<std::int32_t>(s));
                for (std::size_t k = 0; k < steps.size(); ++k) {
                  if (steps[k].may_drop_to_zero) zero_[base + k] = search.delta(steps[k].to) == 0;
                }
              }
              finished_[s].store(true, std::memory_order_release);
              item.row = search.materialise();
              item.bytes = tro::kNodeBytes * item.row.nodes.size();
              // The row keeps what its paths take of the claim.
              if (claimed >= item.bytes) {
                taken_ -= claimed - item.bytes;
              } else {
                taken_ += item.bytes - claimed;
              }
              progress_.source_done();
            },
            [&](std::size_t s, trow_item& item) {
              const bool go = append(static_cast<std::int32_t>(s), item);
              item = trow_item{};
              return go;
            });
}

// A source waits for the earlier one whose step it reads; the lowest source
// not finished never waits, so neither does a run on one thread.
std::int32_t tpaths_run::dropped(std::int32_t from, std::size_t step) {
  if (!finished_[static_cast<std::size_t>(from)].load(std::memory_order_acquire) &&
      !order_->wait_made(static_cast<std::size_t>(from))) {
    throw tgiven_up{};
  }
  return zero_[step] ? 0 : 1;
}

bool tpaths_run::append(std::int32_t s, trow_item& item) {
  if (item.skipped) {
    stopped_ = true;
    return false;
  }
  tsource_row& row = item.row;
  const std::size_t paths = append_source_row(u_, g_, s, row);
  path_bytes_ += item.bytes;
  paths_ += paths;
  ++appended_;
  if (s + 1 == g_.size()) last_counts_ = std::move(row.counts);
  if (fixed_ + path_bytes_.load() > budget_) stopped_ = true;
  return !stopped_;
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

void check_distances_fit(std::uint64_t ports, std::uint64_t bytes, std::uint64_t budget) {
  if (bytes <= budget) return;
  throw tlimit_error("transparency paths: " + std::to_string(ports) + " ports give " + std::to_string(ports * ports) +
                     " port pairs, about " + size_text(bytes) + " for their distances alone; " + size_text(budget) +
                     " of the limit of " + size_text(memory_limit()) + " are free");
}

void append_source_pairs(truua& u, const tport_graph& g, std::int32_t s, const std::vector<std::uint32_t>& cells) {
  const tid from = g.id(s);
  for (std::int32_t x = 0; x < g.size(); ++x) {
    const tpair key{from, g.id(x)};
    const std::uint32_t cell = cells[static_cast<std::size_t>(x)];
    u.DELTA.emplace_hint(u.DELTA.end(), key, tsource_row::delta(cell));
    if (cell & tsource_row::kI) u.I.insert(u.I.end(), key);
    if (cell & tsource_row::kII) u.II.insert(u.II.end(), key);
  }
}

std::size_t append_source_row(truua& u, const tport_graph& g, std::int32_t s, tsource_row& row) {
  append_source_pairs(u, g, s, row.cell);
  const std::size_t paths = row.nodes.size() - 2;
  u.RO.append_tree(g.id(s), std::move(row.nodes), 2);
  return paths;
}

void find_paths(truua& u, std::ostream& progress, tpenalty& penalty, unsigned threads) {
  u.I.clear();
  u.II.clear();
  u.DELTA.clear();
  u.RO.clear();
  u.paths_elsewhere.reset();
  tpaths_run run(u, progress);
  // A helper costs its start and the first touch of its stack and heap,
  // more than the whole search of a small unit: when the threads are left
  // to the search, helpers join only once it has run for a while.  Which
  // thread searches a source does not change the result.
  const bool automatic = threads == 0;
  threads = std::min(automatic ? thread_budget() : threads, thread_budget());
  threads = std::min(threads, static_cast<unsigned>(std::max(run.sources(), 1)));
  threads = run.check_fixed_cost(threads);
  run.run(threads, automatic ? std::chrono::milliseconds(kPathHelpersAfterMs) : std::chrono::nanoseconds(0));
  run.rethrow();
  run.finish(penalty);
}
