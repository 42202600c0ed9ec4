#include "analysis/port_graph.h"

#include <algorithm>
#include <numeric>

namespace {

// Index of `id` in the ascending `ids`, or -1.
std::int32_t index_of(const std::vector<tid>& ids, tid id) {
  auto it = std::lower_bound(ids.begin(), ids.end(), id);
  return it != ids.end() && *it == id ? static_cast<std::int32_t>(it - ids.begin()) : -1;
}

// Union-find with path halving.
struct tcomponents {
  std::vector<std::int32_t> up;
  explicit tcomponents(std::int32_t n) : up(static_cast<std::size_t>(n)) { std::iota(up.begin(), up.end(), 0); }
  std::int32_t root(std::int32_t a) {
    while (up[a] != a) a = up[a] = up[up[a]];
    return a;
  }
  void join(std::int32_t a, std::int32_t b) { up[root(a)] = root(b); }
};

}  // namespace

tport_graph::tport_graph(const truua& u) {
  ids_.reserve(u.PI.size() + u.PO.size() + u.P.size());
  ids_.insert(ids_.end(), u.PI.begin(), u.PI.end());
  ids_.insert(ids_.end(), u.PO.begin(), u.PO.end());
  ids_.insert(ids_.end(), u.P.begin(), u.P.end());
  std::sort(ids_.begin(), ids_.end());
  ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
  const auto n = ids_.size();

  // C and M are both ordered by (from, to), and so are their indices: one
  // merge of the two gives every port's steps in ascending target order.
  first_.assign(n + 1, 0);
  kinds_.assign(n, 0);
  auto c = u.C.begin();
  auto m = u.M.begin();
  std::int32_t last_from = -1;
  while (c != u.C.end() || m != u.M.end()) {
    tpair p;
    bool wire = false, transfer = false;
    if (m == u.M.end() || (c != u.C.end() && *c < *m)) {
      p = *c++;
      wire = true;
    } else if (c == u.C.end() || *m < *c) {
      p = *m++;
      transfer = true;
    } else {
      p = *c++;
      ++m;
      wire = transfer = true;
    }
    const std::int32_t from = index_of(ids_, p.f);
    const std::int32_t to = from < 0 ? -1 : index_of(ids_, p.s);
    if (to < 0) continue;
    for (; last_from < from; ++last_from) first_[static_cast<std::size_t>(last_from) + 1] = steps_.size();
    steps_.push_back({to, wire, transfer, false});
    kinds_[static_cast<std::size_t>(from)] |= static_cast<std::uint8_t>((wire ? 1 : 0) | (transfer ? 2 : 0));
  }
  for (; last_from < static_cast<std::int32_t>(n); ++last_from) {
    first_[static_cast<std::size_t>(last_from) + 1] = steps_.size();
  }

  inverts_.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    auto owner = u.IPSI.find(ids_[i]);
    inverts_[i] = owner != u.IPSI.end() && u.INV.contains(owner->second);
  }
  mark_zero_candidates();
}

// Connected components of the wires, ignoring direction; O(|C| α).  With
// wires recorded per net, as the import does, every net is one component
// whose ports are all wired to each other, so no transfer outside C joins two
// ports of one component and no step is marked.
void tport_graph::mark_zero_candidates() {
  tcomponents comps(size());
  for (std::int32_t a = 0; a < size(); ++a) {
    for (const tstep& s : steps(a)) {
      if (s.wire) comps.join(a, s.to);
    }
  }
  for (std::int32_t a = 0; a < size(); ++a) {
    for (std::size_t k = first_[static_cast<std::size_t>(a)]; k < first_[static_cast<std::size_t>(a) + 1]; ++k) {
      tstep& s = steps_[k];
      if (s.transfer && !s.wire && comps.root(a) == comps.root(s.to)) s.may_drop_to_zero = any_drop_ = true;
    }
  }
}
