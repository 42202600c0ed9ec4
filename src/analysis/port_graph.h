// The steps of the transparency-path search as adjacency lists over the port
// universe A = PI ∪ PO ∪ P.  Ports are numbered 0..n-1 in ascending id, so
// index order is id order; a step (u, x) joins two ports of A by a wire (C),
// a transfer (M) or both.  Pairs of C or M with a port outside A are dropped.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/ruua.h"

struct tstep {
  std::int32_t to;  // port index
  bool wire;        // (u, to) is in C
  bool transfer;    // (u, to) is in M
  // A transfer that is not a wire has the DELTA value 1 after the direct
  // steps, and the search of its own source may lower it to 0 (a path of
  // weight 0 needs zero-weight steps all along, so both ends lie in one
  // connected component of C).  Only such steps can carry 0 into other sources.
  bool may_drop_to_zero;
};

class tport_graph {
 public:
  explicit tport_graph(const truua& u);

  std::int32_t size() const { return static_cast<std::int32_t>(ids_.size()); }
  tid id(std::int32_t port) const { return ids_[static_cast<std::size_t>(port)]; }
  std::span<const tstep> steps(std::int32_t port) const {
    auto p = static_cast<std::size_t>(port);
    return {steps_.data() + first_[p], steps_.data() + first_[p + 1]};
  }
  // The index of the first step of `port` in the whole list: steps(port)[k]
  // is step number step_base(port) + k.
  std::size_t step_base(std::int32_t port) const { return first_[static_cast<std::size_t>(port)]; }
  std::size_t step_count() const { return steps_.size(); }
  // The port's element inverts.
  bool inverts(std::int32_t port) const { return inverts_[static_cast<std::size_t>(port)] != 0; }
  // Some step of the port is a wire / a transfer.
  bool has_wire(std::int32_t port) const { return (kinds_[static_cast<std::size_t>(port)] & 1) != 0; }
  bool has_transfer(std::int32_t port) const { return (kinds_[static_cast<std::size_t>(port)] & 2) != 0; }
  // Whether any step may drop to zero (then sources depend on earlier ones).
  bool any_may_drop_to_zero() const { return any_drop_; }

 private:
  void mark_zero_candidates();

  std::vector<tid> ids_;
  std::vector<std::size_t> first_;
  std::vector<tstep> steps_;
  std::vector<std::uint8_t> inverts_;
  std::vector<std::uint8_t> kinds_;
  bool any_drop_ = false;
};
