#include "graph/ilp_fvs.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>
#include <CglGomory.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>

#include "graph/digraph.h"

namespace {

// What a search has: the best set and the bound, both improving only.
struct tbest {
  const int n;
  const tedges& edges;
  const std::vector<std::vector<int>>& out;
  texact_fvs res;

  // A set chosen by the program, completed greedily to a feedback vertex set.
  void offer_choice(const std::vector<bool>& taken) {
    std::vector<int> chosen;
    for (int v = 0; v < n; ++v) {
      if (taken[static_cast<std::size_t>(v)]) chosen.push_back(v);
    }
    if (chosen.size() >= res.solution.size()) return;
    std::vector<int> more = greedy_fvs(n, edges, taken);
    if (chosen.size() + more.size() >= res.solution.size()) return;
    chosen.insert(chosen.end(), more.begin(), more.end());
    std::sort(chosen.begin(), chosen.end());
    res.solution = std::move(chosen);
  }
  // A lower bound of the program over some of the cycles, from its objective.
  void offer_bound(double value) {
    if (!std::isfinite(value)) return;
    const int bound = static_cast<int>(std::ceil(value - 1e-6));
    res.lower = std::max(res.lower, std::min(bound, static_cast<int>(res.solution.size())));
  }
};

std::vector<bool> taken_from(const double* x, int n) {
  std::vector<bool> taken(static_cast<std::size_t>(n), false);
  for (int v = 0; v < n; ++v) taken[static_cast<std::size_t>(v)] = x[v] > 0.5;
  return taken;
}

// Watches the branch and cut: stops it at the deadline, and takes every
// solution it finds and every bound it proves at the moment it does, so
// that what a stopped search has is what a longer one has had too.
class tcbc_watch : public CbcEventHandler {
 public:
  tcbc_watch(const tdeadline& deadline, tbest& best) : deadline_(&deadline), best_(&best) {}
  CbcEventHandler* clone() const override { return new tcbc_watch(*this); }

  CbcAction event(CbcEvent which) override {
    if (which == solution || which == heuristicSolution) {
      if (const double* x = model_->bestSolution()) best_->offer_choice(taken_from(x, best_->n));
    } else if (which == node || which == treeStatus) {
      best_->offer_bound(model_->getBestPossibleObjValue());
    }
    return deadline_->passed() ? stop : noAction;
  }

 private:
  const tdeadline* deadline_;
  tbest* best_;
};

// Cliques of two-way edges, found greedily until every two-way edge lies in
// one: of a clique K at most one vertex stays, so at least |K| - 1 are taken,
// a far stronger row for the relaxation than its two-cycles.  Only cliques
// of three or more are given, ascending.
std::vector<std::vector<int>> two_way_cliques(const std::vector<std::vector<int>>& out) {
  const int n = static_cast<int>(out.size());
  std::vector<std::vector<int>> sorted_out = out;
  for (auto& o : sorted_out) std::sort(o.begin(), o.end());
  auto edge = [&](int u, int v) {
    const auto& o = sorted_out[static_cast<std::size_t>(u)];
    return std::binary_search(o.begin(), o.end(), v);
  };
  std::vector<std::vector<int>> pi(static_cast<std::size_t>(n));
  for (int u = 0; u < n; ++u) {
    for (int v : sorted_out[static_cast<std::size_t>(u)]) {
      if (v != u && edge(v, u)) pi[static_cast<std::size_t>(u)].push_back(v);
    }
  }
  std::set<std::pair<int, int>> covered;
  std::vector<std::vector<int>> cliques;
  for (int u = 0; u < n; ++u) {
    for (int v : pi[static_cast<std::size_t>(u)]) {
      if (v < u || covered.contains({u, v})) continue;
      std::vector<int> clique = {u, v};
      std::vector<int> candidates;
      std::set_intersection(pi[static_cast<std::size_t>(u)].begin(), pi[static_cast<std::size_t>(u)].end(),
                            pi[static_cast<std::size_t>(v)].begin(), pi[static_cast<std::size_t>(v)].end(),
                            std::back_inserter(candidates));
      for (int w : candidates) {
        if (std::all_of(clique.begin(), clique.end(), [&](int x) { return edge(w, x) && edge(x, w); })) {
          clique.push_back(w);
        }
      }
      std::sort(clique.begin(), clique.end());
      for (std::size_t i = 0; i < clique.size(); ++i) {
        for (std::size_t j = i + 1; j < clique.size(); ++j) covered.insert({clique[i], clique[j]});
      }
      if (clique.size() >= 3) cliques.push_back(std::move(clique));
    }
  }
  return cliques;
}

// The program over `cycles` ("at least one taken") and `cliques` ("all but
// one taken"), with 0/1 variables.
void load_program(OsiClpSolverInterface& lp, int n, const std::vector<std::vector<int>>& cycles,
                  const std::vector<std::vector<int>>& cliques) {
  CoinPackedMatrix rows(false, 0, 0);
  rows.setDimensions(0, n);
  std::vector<double> row_lower;
  for (const auto* group : {&cycles, &cliques}) {
    for (const auto& c : *group) {
      std::vector<double> ones(c.size(), 1.0);
      rows.appendRow(static_cast<int>(c.size()), c.data(), ones.data());
      row_lower.push_back(group == &cycles ? 1.0 : static_cast<double>(c.size() - 1));
    }
  }
  const std::vector<double> col_lower(static_cast<std::size_t>(n), 0.0), col_upper(static_cast<std::size_t>(n), 1.0),
      objective(static_cast<std::size_t>(n), 1.0), row_upper(row_lower.size(), COIN_DBL_MAX);
  lp.messageHandler()->setLogLevel(0);
  lp.loadProblem(rows, col_lower.data(), col_upper.data(), objective.data(), row_lower.data(), row_upper.data());
  for (int v = 0; v < n; ++v) lp.setInteger(v);
}

}  // namespace

int relaxation_bound(int n, const tedges& edges) {
  if (n == 0) return 0;
  const auto out = out_lists(n, edges);
  const std::vector<bool> none(static_cast<std::size_t>(n), false);
  OsiClpSolverInterface lp;
  load_program(lp, n, shortest_cycles_everywhere(out, none), two_way_cliques(out));
  lp.initialSolve();
  if (!lp.isProvenOptimal()) return 0;
  return std::max(0, static_cast<int>(std::ceil(lp.getObjValue() - 1e-6)));
}

texact_fvs ilp_fvs(int n, const tedges& edges, std::vector<int> start, int lower, const tdeadline& deadline,
                   const tilp_limits& limits) {
  const auto out = out_lists(n, edges);
  tbest best{n, edges, out, {}};
  std::sort(start.begin(), start.end());
  best.res.solution = std::move(start);
  best.res.lower = lower;
  if (best.res.optimal() || n == 0) return best.res;

  const std::vector<bool> none(static_cast<std::size_t>(n), false);
  std::vector<std::vector<int>> cycles = shortest_cycles_everywhere(out, none);
  std::set<std::vector<int>> known(cycles.begin(), cycles.end());
  const std::vector<std::vector<int>> cliques = two_way_cliques(out);

  for (long round = 0; !best.res.optimal(); ++round) {
    if (deadline.passed() || (limits.rounds >= 0 && round >= limits.rounds)) break;
    OsiClpSolverInterface lp;
    load_program(lp, n, cycles, cliques);
    CbcModel model(lp);
    model.setLogLevel(0);
    model.messageHandler()->setLogLevel(0);
    // Only sets smaller than the best known are of use.
    model.setCutoff(static_cast<double>(best.res.solution.size()) - 0.5);
    // Gomory cuts close most of the gap between the relaxation and the
    // optimum on these programs (b17: 373 against 381 at the root, no
    // branching left), where the bare branch and bound needs tens of
    // thousands of nodes.  (Zero-half cuts added nothing measurable, and
    // their generator keeps its state in globals, unsafe beside a second
    // search in another thread.)
    CglGomory gomory;
    model.addCutGenerator(&gomory, -1, "Gomory");
    tcbc_watch watch(deadline, best);
    model.passInEventHandler(&watch);
    model.initialSolve();
    best.offer_bound(model.solver()->getObjValue());
    if (best.res.optimal() || deadline.passed()) break;
    model.branchAndBound();
    if (model.isProvenInfeasible() || (model.isProvenOptimal() && model.bestSolution() == nullptr)) {
      // No set smaller than the best known meets the cycles: it is optimal.
      best.res.lower = static_cast<int>(best.res.solution.size());
      break;
    }
    if (!model.isProvenOptimal() || model.bestSolution() == nullptr) break;  // stopped
    const std::vector<bool> taken = taken_from(model.bestSolution(), n);
    best.offer_bound(model.getObjValue());
    auto more = shortest_cycles_everywhere(out, taken);
    if (more.empty()) {
      std::vector<int> chosen;
      for (int v = 0; v < n; ++v) {
        if (taken[static_cast<std::size_t>(v)]) chosen.push_back(v);
      }
      best.res.solution = std::move(chosen);
      best.res.lower = static_cast<int>(best.res.solution.size());
      break;
    }
    best.offer_choice(taken);
    for (auto& c : more) {
      if (known.insert(c).second) cycles.push_back(std::move(c));
    }
  }
  return best.res;
}
