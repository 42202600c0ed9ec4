#include "graph/sat_fvs.h"

#include <algorithm>

#include <cadical.hpp>

#include "graph/digraph.h"

namespace {

class tstopper : public CaDiCaL::Terminator {
 public:
  explicit tstopper(const tdeadline& d) : d_(d) {}
  bool terminate() override { return d_.passed(); }

 private:
  const tdeadline& d_;
};

// Totalizer with outputs cut at `cap`: returns the literals "at least j+1
// of `lits` are true", for j below min(lits.size(), cap).
class ttotalizer {
 public:
  ttotalizer(CaDiCaL::Solver& s, int& next_var) : s_(s), next_(next_var) {}

  std::vector<int> build(const std::vector<int>& lits, std::size_t lo, std::size_t hi, std::size_t cap) {
    if (hi - lo == 1) return {lits[lo]};
    std::size_t mid = (lo + hi) / 2;
    std::vector<int> a = build(lits, lo, mid, cap), b = build(lits, mid, hi, cap);
    std::size_t size = std::min(a.size() + b.size(), cap);
    std::vector<int> r(size);
    for (int& x : r) x = next_++;
    for (std::size_t i = 0; i <= a.size(); ++i) {
      for (std::size_t j = 0; j <= b.size(); ++j) {
        if (i + j == 0) continue;
        std::size_t k = std::min(i + j, size);  // at least i+j >= k
        if (i > 0) s_.add(-a[i - 1]);
        if (j > 0) s_.add(-b[j - 1]);
        s_.add(r[k - 1]);
        s_.add(0);
        if (i + j >= size) break;  // larger j gives the same capped clause
      }
    }
    return r;
  }

 private:
  CaDiCaL::Solver& s_;
  int& next_;
};

}  // namespace

texact_fvs sat_fvs(int n, const tedges& edges, std::vector<int> start, int lower, const tdeadline& deadline) {
  texact_fvs res;
  std::sort(start.begin(), start.end());
  res.solution = std::move(start);
  res.lower = lower;
  if (res.optimal() || n == 0) return res;

  const auto out = out_lists(n, edges);
  CaDiCaL::Solver s;
  tstopper stop(deadline);
  s.connect_terminator(&stop);
  auto var = [](int v) { return v + 1; };
  auto add_cycle = [&](const std::vector<int>& c) {
    for (int v : c) s.add(var(v));
    s.add(0);
  };
  std::vector<bool> none(static_cast<std::size_t>(n), false);
  for (const auto& c : short_cycles(out, none)) add_cycle(c);
  for (auto [u, v] : edges) {
    if (u < v && std::binary_search(out[static_cast<std::size_t>(v)].begin(), out[static_cast<std::size_t>(v)].end(), u)) {
      add_cycle({u, v});
    }
  }
  int next_var = n + 1;
  std::vector<int> lits(static_cast<std::size_t>(n));
  for (int v = 0; v < n; ++v) lits[static_cast<std::size_t>(v)] = var(v);
  ttotalizer tot(s, next_var);
  const std::vector<int> at_least = tot.build(lits, 0, lits.size(), res.solution.size());

  while (!res.optimal()) {
    if (deadline.passed()) break;
    // At most `lower` taken: not "at least lower+1".
    s.assume(-at_least[static_cast<std::size_t>(res.lower)]);
    int r = s.solve();
    if (r == 20) {
      ++res.lower;
      continue;
    }
    if (r != 10) break;  // stopped by the deadline
    std::vector<bool> taken(static_cast<std::size_t>(n), false);
    std::vector<int> chosen;
    for (int v = 0; v < n; ++v) {
      if (s.val(var(v)) > 0) {
        taken[static_cast<std::size_t>(v)] = true;
        chosen.push_back(v);
      }
    }
    auto cycles = short_cycles(out, taken);
    if (cycles.empty()) {
      res.solution = chosen;
      break;
    }
    for (const auto& c : cycles) add_cycle(c);
    // The rest of the graph broken greedily may beat the best known set.
    std::vector<int> more = greedy_fvs(n, edges, taken);
    if (chosen.size() + more.size() < res.solution.size()) {
      chosen.insert(chosen.end(), more.begin(), more.end());
      std::sort(chosen.begin(), chosen.end());
      res.solution = chosen;
    }
  }
  s.disconnect_terminator();
  return res;
}
