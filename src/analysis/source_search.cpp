/*
 * Searches the port graph from one source, growing paths that alternate between wires and
 * transfers and never step onto a port they already hold, and keeps for each port the lowest delta
 * found and which parities reach it. run seeds the direct steps and then works through a heap,
 * where visit extends a port's new paths and passes its parity and delta on. Paths share their
 * prefixes in nodes_: a node names its parent and the next path ending at the same port.
 * materialise packs the result of the last completed run, so it must come before the next run,
 * which resets that state.
 */
#include "analysis/source_search.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kAfterWire = 2;
constexpr std::uint32_t kAfterTransfer = 1;
constexpr std::uint8_t kI = 1;
constexpr std::uint8_t kII = 2;
}  // namespace

tsource_search::tsource_search(const tport_graph& g) : g_(g) {
  const auto n = static_cast<std::size_t>(g.size());
  delta_.resize(n);
  count_.resize(n);
  penalty_.resize(n);
  head_.resize(n);
  tail_.resize(n);
  done_.resize(n);
  kind_.resize(n);
  settled_.resize(n);
  // Cleared only here and when the stamp wraps; run leaves it alone because stamp_ also carries
  // over from one run to the next.
  mark_.assign(n, 0);
  taken_.resize(g.step_count());
}

void tsource_search::run(std::int32_t s, const tdropped& dropped, std::uint64_t budget, const tgrow& grow) {
  s_ = s;
  budget_ = budget;
  grow_ = grow ? &grow : nullptr;
  nodes_.clear();
  heap_.clear();
  std::fill(delta_.begin(), delta_.end(), kNoPath);
  std::fill(count_.begin(), count_.end(), 0);
  std::fill(penalty_.begin(), penalty_.end(), 0);
  std::fill(head_.begin(), head_.end(), -1);
  std::fill(tail_.begin(), tail_.end(), -1);
  std::fill(done_.begin(), done_.end(), -1);
  std::fill(kind_.begin(), kind_.end(), 0);
  std::fill(settled_.begin(), settled_.end(), 0);
  std::fill(taken_.begin(), taken_.end(), 0);

  // The direct steps; a pair that is both a wire and a transfer counts as a wire.
  for (const tstep& st : g_.steps(s)) {
    delta_[st.to] = st.wire ? 0 : 1;
    kind_[st.to] |= st.wire || !g_.inverts(s) ? kI : kII;
    add_path(-1, st.to, st.wire, st.transfer);
  }
  // The source counts as settled from the start, so it never enters the heap and its steps are not
  // taken a second time.
  settled_[s] = 1;
  for (std::int32_t x = 0; x < g_.size(); ++x) {
    if (!settled_[x] && delta_[x] != kNoPath) heap_.push_back({delta_[x], 0, x});
  }
  std::make_heap(heap_.begin(), heap_.end(), std::greater<>{});

  // Ports never reached have no path and would be settled on their first
  // visit without effect, so they never enter the heap.
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
    const tentry e = heap_.back();
    heap_.pop_back();
    const std::int32_t u = e.port;
    if (settled_[u] || e.delta != delta_[u] || e.penalty != penalty_[u]) continue;  // superseded
    visit(u, dropped);
    // penalty_ is the path count at the last requeue. A port with one path is first popped at
    // penalty 0, extended and requeued at 1; if no path has arrived by the next pop, 1 == 1
    // settles it. Paths reaching a settled port later are recorded but not extended.
    if (penalty_[u] == count_[u]) {
      settled_[u] = 1;
    } else {
      penalty_[u] = count_[u];
      push(u);
    }
  }
}

void tsource_search::push(std::int32_t port) {
  heap_.push_back({delta_[port], penalty_[port], port});
  std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
}

void tsource_search::add_path(std::int32_t parent, std::int32_t port, bool wire, bool transfer) {
  const std::uint64_t paths = nodes_.size() + 1;
  const std::uint64_t bytes = paths * (kNodeBytes + kPathBytes);
  // The callback gets the total bytes needed, not the increase, and its answer becomes the new
  // budget. If that is still too small, the throw comes before any list is touched.
  if (bytes > budget_ && grow_ != nullptr) budget_ = (*grow_)(bytes);
  if (bytes > budget_ || paths > static_cast<std::uint64_t>(INT32_MAX)) throw tsource_overflow{paths, bytes};
  const auto id = static_cast<std::int32_t>(nodes_.size());
  // Port and last step share one word: port 5 reached by a wire gives 5 << 2 | 2 = 22, and 22 >> 2
  // gives 5 back. Port indices must therefore stay below 2^30.
  const std::uint32_t last =
      static_cast<std::uint32_t>(port) << 2 | (wire ? kAfterWire : 0) | (transfer ? kAfterTransfer : 0);
  nodes_.push_back({parent, last, -1});
  if (tail_[port] < 0) {
    head_[port] = id;
  } else {
    nodes_[static_cast<std::size_t>(tail_[port])].next = id;
  }
  tail_[port] = id;
  ++count_[port];
}

void tsource_search::visit(std::int32_t u, const tdropped& dropped) {
  extend_new_paths(u);
  // Every step some path of u took gets u's parity and distance again: both
  // may have changed since the step was first taken.
  const bool inverted = (kind_[u] & kII) != 0;
  const bool inverts = g_.inverts(u);
  const std::size_t base = g_.step_base(u);
  const auto steps = g_.steps(u);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (!taken_[base + k]) continue;
    const tstep& st = steps[k];
    // Two inversions cancel: an inverted u followed by an inverting transfer sets kI. A step that
    // is both wire and transfer flips like a transfer here, yet weighs 0 as a wire below.
    kind_[st.to] |= inverted != (st.transfer && inverts) ? kII : kI;
    // dropped is asked only about sources numbered below s_, so their results must be at hand
    // before this run.
    const std::int32_t weight = st.wire ? 0 : st.may_drop_to_zero && u < s_ ? dropped(u, base + k) : 1;
    const std::int32_t d = delta_[u] + weight;
    if (d < delta_[st.to]) {
      delta_[st.to] = d;
      if (!settled_[st.to]) push(st.to);
    }
  }
}

void tsource_search::extend_new_paths(std::int32_t u) {
  // New paths are appended at the tail, so everything after done_[u] is still unextended.
  std::int32_t p = done_[u] < 0 ? head_[u] : nodes_[static_cast<std::size_t>(done_[u])].next;
  if (p < 0) return;
  const bool any_wire = g_.has_wire(u), any_transfer = g_.has_transfer(u);
  const std::size_t base = g_.step_base(u);
  const auto steps = g_.steps(u);
  for (; p >= 0; p = nodes_[static_cast<std::size_t>(p)].next) {
    done_[u] = p;
    const std::uint32_t last = nodes_[static_cast<std::size_t>(p)].last;
    const bool after_wire = (last & kAfterWire) != 0, after_transfer = (last & kAfterTransfer) != 0;
    if (!(after_transfer && any_wire) && !(after_wire && any_transfer)) continue;
    // A fresh stamp per path invalidates all earlier marks without clearing the array; after a
    // wrap to 0 old marks could match again, hence the refill.
    if (++stamp_ == 0) {
      std::fill(mark_.begin(), mark_.end(), 0);
      stamp_ = 1;
    }
    mark_[s_] = stamp_;
    for (std::int32_t q = p; q >= 0; q = nodes_[static_cast<std::size_t>(q)].parent) {
      mark_[nodes_[static_cast<std::size_t>(q)].last >> 2] = stamp_;
    }
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const tstep& st = steps[k];
      if (mark_[st.to] == stamp_) continue;  // u itself or an earlier port of the path
      if ((st.wire && after_transfer) || (st.transfer && after_wire)) {
        taken_[base + k] = 1;
        add_path(p, st.to, st.wire, st.transfer);
      }
    }
  }
}

tsource_row tsource_search::materialise() const {
  tsource_row row;
  const auto n = static_cast<std::size_t>(g_.size());
  row.cell.resize(n);
  for (std::size_t x = 0; x < n; ++x) {
    const std::uint32_t d = delta_[x] == kNoPath ? tsource_row::kDelta : static_cast<std::uint32_t>(delta_[x]);
    row.cell[x] = d | ((kind_[x] & kI) ? tsource_row::kI : 0) | ((kind_[x] & kII) ? tsource_row::kII : 0);
  }
  // RO's tree, dense: node 0 the empty path, node 1 the source, then the
  // paths in RO order (by last port, each port's in order of making).
  std::vector<std::uint32_t> at(nodes_.size());
  // Nodes 0, 1 and 2 ending at ports 7, 3 and 7 become 3, 2 and 4. The numbering is finished
  // before parents are translated, since a parent on a higher port gets a later number than its
  // child.
  std::uint32_t next = 2;
  for (std::int32_t x = 0; x < g_.size(); ++x) {
    for (std::int32_t p = head_[x]; p >= 0; p = nodes_[static_cast<std::size_t>(p)].next) {
      at[static_cast<std::size_t>(p)] = next++;
    }
  }
  row.nodes.resize(nodes_.size() + 2);
  row.nodes[0] = {tro::kNone, 0};
  row.nodes[1] = {0, g_.id(s_)};
  for (std::size_t p = 0; p < nodes_.size(); ++p) {
    const tnode& nd = nodes_[p];
    row.nodes[at[p]] = {nd.parent < 0 ? 1u : at[static_cast<std::size_t>(nd.parent)],
                        g_.id(static_cast<std::int32_t>(nd.last >> 2))};
  }
  for (std::int32_t x = 0; x < g_.size(); ++x) {
    // Leaves out the source and ports never visited, whose penalty is still 0; paths that arrived
    // after settling are not in the count.
    if (penalty_[x] > 0) row.counts.emplace_back(g_.id(x), penalty_[x]);
  }
  return row;
}
