#include "shard/sharded_paths.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/edge_free.h"
#include "analysis/paths.h"
#include "analysis/paths_progress.h"
#include "analysis/port_graph.h"
#include "analysis/source_search.h"
#include "common/memory_limit.h"
#include "shard/row_messages.h"
#include "shard/shard_session.h"
#include "shard/source_claims.h"
#include "shard/waiting.h"

namespace {

constexpr int kLimitCode = 4;
constexpr int kOtherCode = 2;

using tnodes = std::vector<tro::tnode>;

std::uint64_t free_bytes() {
  const std::uint64_t limit = memory_limit(), held = resident_bytes();
  return limit > held ? limit - held : 0;
}

std::uint64_t tree_bytes(const tnodes& nodes) { return nodes.size() * sizeof(tro::tnode); }

[[noreturn]] void throw_failure(const tshard_failure& f) {
  if (f.code == kLimitCode) throw tlimit_error(f.text);
  throw std::runtime_error(f.text);
}

tshard_failure failure_of(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const tlimit_error& x) {
    return {kLimitCode, x.what()};
  } catch (const std::bad_alloc&) {
    return {kLimitCode, "transparency paths: process " + std::to_string(shard_rank()) + " of " +
                            std::to_string(shard_size()) + " ran out of memory"};
  } catch (const std::exception& x) {
    return {kOtherCode, x.what()};
  } catch (...) {
    return {kOtherCode, "transparency paths: process " + std::to_string(shard_rank()) + " failed"};
  }
}

// One process's search: its sources one at a time, each made a row for
// rank 0 and a tree to keep.
class tsearcher {
 public:
  tsearcher(const truua& u, const tport_graph& g) : g_(g), search_(g), edges_(u) {}

  // Searches source `s` within `budget` bytes; its tree goes to `nodes`.
  tshard_row run(std::int64_t s, std::uint64_t budget, tnodes& nodes) {
    const tsource_search::tdropped never = [](std::int32_t, std::size_t) { return 1; };
    try {
      search_.run(static_cast<std::int32_t>(s), never, budget);
    } catch (const tsource_overflow& o) {
      throw tlimit_error("transparency paths: source port " + std::to_string(g_.id(static_cast<std::int32_t>(s))) +
                         " alone has more than " + std::to_string(o.paths) + " paths and would need more than " +
                         size_text(o.bytes) + ", more than the " + size_text(budget) + " left for it on process " +
                         std::to_string(shard_rank()) + " of " + std::to_string(shard_size()) + "; the limit of " +
                         size_text(memory_limit()) + " holds for each process");
    }
    tsource_row row = search_.materialise();
    tshard_row r;
    r.source = s;
    r.paths = row.nodes.size() - 2;
    r.edge_free = edge_free_targets(g_, row, is_edge_step_, free_);
    r.cells = std::move(row.cell);
    if (s + 1 == g_.size()) r.counts = std::move(row.counts);
    nodes = std::move(row.nodes);
    return r;
  }

 private:
  const tport_graph& g_;
  tsource_search search_;
  const tedge_steps edges_;
  const std::function<bool(tid, tid)> is_edge_step_ = [this](tid a, tid b) { return edges_.is_edge_step(a, b); };
  std::vector<std::uint8_t> free_;
};

// Rank 0's hold on the paths of a shared search, for the writer.
class theld_paths : public tro_source {
 public:
  theld_paths(std::vector<tid> ids, std::vector<int> owner, std::map<std::int64_t, tnodes> own)
      : ids_(std::move(ids)), owner_(std::move(owner)), own_(std::move(own)) {}

  void print_ro(tufm_writer& w) override {
    if (asked_) throw std::logic_error("the paths held by the processes are written once");
    asked_ = true;
    for (int r = 1; r < shard_size(); ++r) MPI_Send(nullptr, 0, MPI_BYTE, r, kWrite, MPI_COMM_WORLD);
    for (; next_ < static_cast<std::int64_t>(ids_.size()); ++next_) {
      tnodes nodes = take(next_);
      tro tree;
      tree.append_tree(ids_[static_cast<std::size_t>(next_)], std::move(nodes), 2);
      for (const auto& [key, seq] : tree) w.print_ro_entry(key, seq.data(), seq.data() + seq.size());
    }
  }

  // The processes let go: told to when the paths were never asked for, and
  // the trees not yet read read and dropped when the writing stopped.
  void release() {
    if (!asked_) {
      for (int r = 1; r < shard_size(); ++r) MPI_Send(nullptr, 0, MPI_BYTE, r, kRelease, MPI_COMM_WORLD);
      return;
    }
    for (; next_ < static_cast<std::int64_t>(ids_.size()); ++next_) take(next_);
  }

 private:
  tnodes take(std::int64_t s) {
    const int owner = owner_[static_cast<std::size_t>(s)];
    if (owner != 0) {
      tnodes nodes = unpack_tree(receive_from(owner, kTree));
      if (nodes.size() < 2) {
        throw std::runtime_error("transparency paths: process " + std::to_string(owner) + " sent a damaged tree");
      }
      return nodes;
    }
    auto it = own_.find(s);
    tnodes nodes = std::move(it->second);
    own_.erase(it);
    return nodes;
  }

  std::vector<tid> ids_;
  std::vector<int> owner_;
  std::map<std::int64_t, tnodes> own_;
  bool asked_ = false;
  std::int64_t next_ = 0;
};

std::unique_ptr<theld_paths> held_;

// Rank 0: searches, receives the others' rows and appends every row in
// source order.
class tlead {
 public:
  tlead(truua& u, const tport_graph& g, std::ostream& progress)
      : u_(u),
        g_(g),
        n_(g.size()),
        progress_(progress, static_cast<std::size_t>(g.size())),
        owner_(static_cast<std::size_t>(g.size()), 0),
        ended_(static_cast<std::size_t>(shard_size()), false) {}

  void run(tsource_claims& claims, tpenalty& penalty) {
    std::exception_ptr own;
    try {
      budget_ = free_bytes();
      fixed_ = static_cast<std::uint64_t>(n_) * static_cast<std::uint64_t>(n_) * kPairBytes;
      check_distances_fit(static_cast<std::uint64_t>(n_), fixed_, budget_);
      u_.paths_elsewhere.emplace();
      tsearcher searcher(u_, g_);
      for (auto r = claims.next(); r.first < r.last && !failed_; r = claims.next()) {
        for (std::int64_t s = r.first; s < r.last && !failed_; ++s) {
          const std::uint64_t used = fixed_ + held_bytes_ + waiting_bytes_;
          tnodes nodes;
          tshard_row row = searcher.run(s, used < budget_ ? budget_ - used : 0, nodes);
          held_bytes_ += tree_bytes(nodes);
          own_.emplace(s, std::move(nodes));
          take(std::move(row), 0);
          while (!failed_ && receive(false)) {
          }
        }
      }
      while (!failed_ && (next_ < n_ || ended_count_ < shard_size() - 1)) receive(true);
    } catch (...) {
      own = std::current_exception();
    }
    if (own || failed_) {
      stop_all(own ? failure_of(own).code : failed_->code);
      u_.paths_elsewhere.reset();
      if (own) std::rethrow_exception(own);
      throw_failure(*failed_);
    }
    penalty.clear();
    for (const auto& [port, count] : last_counts_) penalty.set(port, count);
    progress_.finish();
    std::vector<tid> ids(static_cast<std::size_t>(n_));
    for (std::int32_t s = 0; s < n_; ++s) ids[static_cast<std::size_t>(s)] = g_.id(s);
    held_ = std::make_unique<theld_paths>(std::move(ids), std::move(owner_), std::move(own_));
  }

 private:
  void take(tshard_row row, int sender) {
    if (row.source < next_ || row.source >= n_ || waiting_.contains(row.source) ||
        row.cells.size() != static_cast<std::size_t>(n_)) {
      throw std::runtime_error("transparency paths: process " + std::to_string(sender) + " sent a damaged row");
    }
    progress_.source_done();
    owner_[static_cast<std::size_t>(row.source)] = sender;
    waiting_bytes_ += row_bytes(row);
    const std::int64_t s = row.source;
    waiting_.emplace(s, std::move(row));
    while (!waiting_.empty() && waiting_.begin()->first == next_) {
      tshard_row& r = waiting_.begin()->second;
      waiting_bytes_ -= row_bytes(r);
      if (next_ + 1 == n_) last_counts_ = std::move(r.counts);
      append_source_pairs(u_, g_, static_cast<std::int32_t>(next_), r.cells);
      tpairset& free = u_.paths_elsewhere->edge_free;
      const tid from = g_.id(static_cast<std::int32_t>(next_));
      for (tid x : r.edge_free) free.insert(free.end(), tpair{from, x});
      u_.paths_elsewhere->paths += r.paths;
      waiting_.erase(waiting_.begin());
      ++next_;
    }
    if (fixed_ + held_bytes_ + waiting_bytes_ > budget_) {
      throw tlimit_error("transparency paths: " + std::to_string(n_) + " ports and more than " +
                         std::to_string(u_.paths_elsewhere->paths) + " paths, about " +
                         size_text(fixed_ + held_bytes_ + waiting_bytes_) + " on process 0 after " +
                         std::to_string(next_) + " of " + std::to_string(n_) + " source ports; " + size_text(budget_) +
                         " of the limit of " + size_text(memory_limit()) + " were free");
    }
  }

  static std::uint64_t row_bytes(const tshard_row& r) {
    return r.cells.size() * sizeof(std::uint32_t) + r.edge_free.size() * sizeof(tid);
  }

  // One message, waiting for it or not; false when none came.  Rows that
  // come after a failure are dropped.
  bool receive(bool wait) {
    int tag = 0, sender = 0;
    if (!receive_any(wait, tag, sender, bytes_)) return false;
    switch (tag) {
      case kRow:
        if (!failed_) take(unpack_row(bytes_), sender);
        break;
      case kFail:
        if (!failed_) failed_ = read_failure(bytes_);
        end(sender);
        break;
      case kDone:
      case kStopped: end(sender); break;
      default: break;
    }
    return true;
  }

  void end(int sender) {
    if (!ended_[static_cast<std::size_t>(sender)]) ++ended_count_;
    ended_[static_cast<std::size_t>(sender)] = true;
  }

  // Tells every process to stop (those done searching wait for what comes
  // after), and reads what they send until each has ended its search.
  void stop_all(int code) {
    if (!failed_) failed_ = tshard_failure{code, ""};
    const std::int32_t c = code;
    for (int w = 1; w < shard_size(); ++w) MPI_Send(&c, 1, MPI_INT32_T, w, kStop, MPI_COMM_WORLD);
    while (ended_count_ < shard_size() - 1) receive(true);
  }

  truua& u_;
  const tport_graph& g_;
  const std::int64_t n_;
  tpaths_progress progress_;
  std::map<std::int64_t, tshard_row> waiting_;  // rows that came before an earlier one
  std::map<std::int64_t, tnodes> own_;          // the trees rank 0 found
  std::vector<int> owner_;                      // per source: the rank holding its paths
  std::int64_t next_ = 0;                       // the next source to append
  std::uint64_t budget_ = 0, fixed_ = 0, held_bytes_ = 0, waiting_bytes_ = 0;
  std::vector<std::pair<tid, int>> last_counts_;
  std::vector<bool> ended_;
  int ended_count_ = 0;
  std::optional<tshard_failure> failed_;
  std::vector<char> bytes_;
};

// Whether rank 0 has said to stop, and with which status.
std::optional<int> told_to_stop() {
  int there = 0;
  MPI_Status st;
  MPI_Iprobe(0, kStop, MPI_COMM_WORLD, &there, &st);
  if (there == 0) return std::nullopt;
  std::int32_t code = kOtherCode;
  MPI_Recv(&code, 1, MPI_INT32_T, 0, kStop, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  return code;
}

using ttrees = std::vector<std::pair<std::int64_t, tnodes>>;  // in source order

// The other ranks: search what they draw, send the rows to rank 0 and keep
// the trees.
ttrees follow(const truua& u, const tport_graph& g, tsource_claims& claims) {
  tmessage_sender sender;
  ttrees trees;
  std::optional<int> stopped;
  std::optional<tshard_failure> failed;
  try {
    tsearcher searcher(u, g);
    for (auto r = claims.next(); r.first < r.last && !stopped; r = claims.next()) {
      for (std::int64_t s = r.first; s < r.last; ++s) {
        if ((stopped = told_to_stop())) break;
        // What the process holds (its trees, the rows on their way) is in
        // its resident memory already.
        sender.progress();
        tnodes nodes;
        const tshard_row row = searcher.run(s, free_bytes(), nodes);
        trees.emplace_back(s, std::move(nodes));
        sender.send(pack_row(row), kRow);
      }
    }
  } catch (...) {
    failed = failure_of(std::current_exception());
  }
  if (failed) {
    send_failure(*failed);
  } else {
    MPI_Send(nullptr, 0, MPI_BYTE, 0, stopped ? kStopped : kDone, MPI_COMM_WORLD);
  }
  sender.wait_all();
  if (failed) throw_failure(*failed);
  if (stopped) throw_failure({*stopped, "transparency paths: stopped by process 0"});
  return trees;
}

// Then the trees go to rank 0 when it writes the model.
void serve(ttrees& trees) {
  // Rank 0 asks for the paths, lets them go, or stops the run.
  const MPI_Status st = wait_for_message(0, MPI_ANY_TAG);
  if (st.MPI_TAG == kStop) {
    if (const auto code = told_to_stop()) throw_failure({*code, "transparency paths: stopped by process 0"});
  }
  MPI_Recv(nullptr, 0, MPI_BYTE, 0, st.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  if (st.MPI_TAG != kWrite) return;
  // Sent ahead of rank 0's need, up to 32 MiB on their way at once, so that
  // rank 0 finds most trees there when it comes to them.
  constexpr std::uint64_t kAhead = std::uint64_t{32} << 20;
  tmessage_sender sender;
  for (auto& [s, nodes] : trees) {
    sender.send(pack_tree(nodes), kTree);
    tnodes().swap(nodes);
    sender.wait_below(kAhead);
  }
  sender.wait_all();
}

}  // namespace

void find_paths_sharded(truua& u, std::ostream& progress, tpenalty& penalty, unsigned threads) {
  held_.reset();
  const tport_graph g(u);
  if (g.any_may_drop_to_zero()) {
    if (shard_rank() == 0) find_paths(u, progress, penalty, threads);
    return;
  }
  if (shard_rank() == 0) {
    u.I.clear();
    u.II.clear();
    u.DELTA.clear();
    u.RO.clear();
    u.paths_elsewhere.reset();
  }
  ttrees trees;
  {
    // Every process frees the counter when the search ends.
    tsource_claims claims(g.size());
    if (shard_rank() == 0) {
      tlead(u, g, progress).run(claims, penalty);
    } else {
      trees = follow(u, g, claims);
    }
  }
  if (shard_rank() != 0) serve(trees);
}

tro_source* held_paths() { return held_.get(); }

void release_held_paths() {
  if (!held_) return;
  held_->release();
  held_.reset();
}
