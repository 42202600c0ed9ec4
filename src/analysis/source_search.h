// The transparency paths of one source port: its row of DELTA, I and II and
// every path of RO that starts at it.
//
// Ports are settled in the order of a Dijkstra-like search whose key is
// (DELTA, the port's last path count, port id): a port is revisited until its
// number of paths stops changing between two visits, and a visit extends the
// port's paths by one step each (a wire after a transfer or a transfer after
// a wire, never back onto the path).  Every new path is a stored path plus
// one port, so the paths form a tree of nodes (parent, last port); a node is
// extended on the first visit of its port after it was made, which is also
// the only visit at which its extensions can be new, so no duplicate is ever
// made and none has to be looked for.  Later visits only carry the port's
// DELTA and parity on over the steps its paths already took.
//
// Cost per source: O(sum of path lengths + paths × steps per port + visits ×
// (steps per port + log n)), with O(n + steps) memory besides 12 bytes per
// path; materialise() hands the tree over as RO stores it.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "analysis/port_graph.h"

// One source's share of the relations, in port-index order.  DELTA and the
// I/II flags of a pair share one 32-bit cell: the distance in the low 30 bits
// (all ones for none; a distance never exceeds the number of ports), I and II
// in the two high bits.
struct tsource_row {
  std::vector<std::uint32_t> cell;          // per target port
  std::vector<tro::tnode> nodes;            // the paths as RO's dense tree of this source, from node 2 on
  std::vector<std::pair<tid, int>> counts;  // the path count of each settled reachable port

  static constexpr std::uint32_t kI = 1u << 30;
  static constexpr std::uint32_t kII = 1u << 31;
  static constexpr std::uint32_t kDelta = kI - 1;

  static std::int32_t delta(std::uint32_t cell) {
    return (cell & kDelta) == kDelta ? kNoPath : static_cast<std::int32_t>(cell & kDelta);
  }
};

// Thrown by tsource_search::run when the paths of one source pass the
// budget it was given.
struct tsource_overflow {
  std::uint64_t paths;  // paths made so far
  std::uint64_t bytes;  // what they would take, spelled out
};

class tsource_search {
 public:
  // What a path costs while searched (its node) and once handed over (its
  // node in RO's dense tree, and where it goes while the tree is made).
  static constexpr std::uint64_t kNodeBytes = 12;
  static constexpr std::uint64_t kPathBytes = tro::kNodeBytes + 4;

  // DELTA of a transfer step that may have dropped to zero in an earlier
  // source: called with the source and the step's number; must answer 0 or 1.
  using tdropped = std::function<std::int32_t(std::int32_t from, std::size_t step)>;
  // Asked for a larger budget when the paths would take `need` bytes, more
  // than the budget: answers the new budget, less than `need` when no more
  // can be had.
  using tgrow = std::function<std::uint64_t(std::uint64_t need)>;

  explicit tsource_search(const tport_graph& g);

  // Searches from port `s`; `dropped` is asked about marked transfer steps
  // out of ports below `s` only.  Throws tsource_overflow as soon as the
  // paths found, searched and spelled out, would take more than `budget`
  // bytes (and `grow`, where given, gives no more), or would outgrow the
  // node numbers.
  void run(std::int32_t s, const tdropped& dropped, std::uint64_t budget = UINT64_MAX, const tgrow& grow = {});
  // The budget at the end of the last run, with what `grow` gave.
  std::uint64_t budget() const { return budget_; }
  // The row of the last run.
  tsource_row materialise() const;
  // DELTA of the last run.
  std::int32_t delta(std::int32_t port) const { return delta_[static_cast<std::size_t>(port)]; }

 private:
  struct tnode {
    std::int32_t parent;  // node, -1 below the first step
    std::uint32_t last;   // port << 2 | last step is a wire (2) | a transfer (1)
    std::int32_t next;    // next path to the same port, -1
  };
  struct tentry {
    std::int32_t delta, penalty, port;
    bool operator>(const tentry& o) const {
      if (delta != o.delta) return delta > o.delta;
      if (penalty != o.penalty) return penalty > o.penalty;
      return port > o.port;
    }
  };

  void add_path(std::int32_t parent, std::int32_t port, bool wire, bool transfer);
  void visit(std::int32_t u, const tdropped& dropped);
  void extend_new_paths(std::int32_t u);
  void push(std::int32_t port);

  const tport_graph& g_;
  std::int32_t s_ = -1;
  std::vector<tnode> nodes_;
  std::vector<std::int32_t> delta_, count_, penalty_;  // count_: paths; penalty_: count at the last visit
  std::vector<std::int32_t> head_, tail_, done_;       // path lists; done_: last node already extended
  std::vector<std::uint8_t> kind_, settled_;           // kind_: kI | kII of the pair (s, port)
  std::vector<std::uint8_t> taken_;                    // per step: some path of its port took it
  std::vector<std::uint32_t> mark_;                    // per port: on the path being extended
  std::uint32_t stamp_ = 0;
  std::vector<tentry> heap_;
  std::uint64_t budget_ = UINT64_MAX;
  const tgrow* grow_ = nullptr;
};
