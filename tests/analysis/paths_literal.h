// The transparency-path search written as the plain algorithm: the direct
// steps over every pair of A × A, then for every source a working set S from
// which the port of least (DELTA, penalty, id) is taken, every x of A tried
// against every stored path of that port, duplicates looked for among the
// stored paths of the new pair, and the progress display with a floating
// point share.  Look-ups are the ordered-container searches of the model; the
// choice of the next port scans the source's row of DELTA.  Roughly
// O(|A|^3 × paths × length) - only for small units and for comparison.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "analysis/ruua.h"

namespace literal {

class tpaths {
 public:
  // `penalty` is what the penalty table holds before the run: each source
  // empties it first, so it survives only a unit without ports.
  explicit tpaths(truua& u, std::map<tid, int> penalty = {}) : u_(u), penalty_(std::move(penalty)) {}

  // The penalty table after the run: the path counts of the last source.
  const std::map<tid, int>& penalty() const { return penalty_; }

  void findI(std::ostream& f) {
    u_.I.clear();
    u_.II.clear();
    u_.DELTA.clear();
    u_.RO.clear();
    telset A = u_.PI;
    A.insert(u_.PO.begin(), u_.PO.end());
    A.insert(u_.P.begin(), u_.P.end());
    int prog_cnt = 10;

    for (tid s : A) {
      for (tid x : A) {
        const tpair pair{s, x};
        if (u_.C.contains(pair)) {
          u_.DELTA[pair] = 0;
          u_.RO.insert({pair, tsequence{s, x}});
          u_.I.insert(pair);
        } else if (u_.M.contains(pair)) {
          u_.DELTA[pair] = 1;
          u_.RO.insert({pair, tsequence{s, x}});
          (is_invertor(s) ? u_.II : u_.I).insert(pair);
        } else {
          u_.DELTA[pair] = kNoPath;
        }
      }
    }

    int iter = 0;
    for (tid s : A) {
      ++iter;
      telset S = A;
      penalty_.clear();
      while (!S.empty()) {
        S.erase(s);
        if (S.empty()) break;
        tid u = 0;
        int d = 0;
        get_smallest_delta(s, S, u, d);
        const tpair pair1{s, u};
        // RO does not change under pair1 while u is extended, but a B-tree's
        // iterators do not survive the insertions under other pairs.
        std::vector<tsequence> paths;
        for (auto [it, end] = u_.RO.equal_range(pair1); it != end; ++it) paths.push_back(it->second);
        for (tid x : A) {
          for (const tsequence& P : paths) {
            const tpair pair2{u, x};
            const tpair last{P[P.size() - 2], u};
            if (x != u && std::find(P.begin(), P.end(), x) == P.end() &&
                ((u_.C.contains(pair2) && u_.M.contains(last)) || (u_.M.contains(pair2) && u_.C.contains(last)))) {
              const bool inverts = u_.M.contains(pair2) && is_invertor(u);
              const tpair pair{s, x};
              if ((u_.II.contains(pair1) && !inverts) || (!u_.II.contains(pair1) && inverts)) {
                u_.II.insert(pair);
              } else {
                u_.I.insert(pair);
              }
              d = u_.DELTA[pair1] + u_.DELTA[pair2];
              auto old = u_.DELTA.find(pair);
              if (old == u_.DELTA.end() || old->second > d) u_.DELTA[pair] = d;
              tsequence longer = P;
              longer.push_back(x);
              if (!exists_ro(pair, longer)) u_.RO.insert({pair, longer});
            }
          }
        }
        const int n = static_cast<int>(u_.RO.count(pair1));
        if (get(u) == n) {
          S.erase(u);
        } else {
          penalty_[u] = n;
        }
      }
      while (!f.fail() && iter * 100.0 / static_cast<double>(A.size()) >= prog_cnt) {
        f << prog_cnt << "% " << std::flush;
        prog_cnt += 10;
      }
    }
    prog_cnt -= 10;
    if (!f.fail() && prog_cnt != 100) f << "100%" << std::endl;
  }

 private:
  int get(tid id) const {
    auto it = penalty_.find(id);
    return it == penalty_.end() ? 0 : it->second;
  }

  bool is_invertor(tid port) const {
    auto owner = u_.IPSI.find(port);
    return owner != u_.IPSI.end() && u_.INV.contains(owner->second);
  }

  bool exists_ro(tpair pair, const tsequence& seq) const {
    for (auto [it, end] = u_.RO.equal_range(pair); it != end; ++it) {
      if (it->second == seq) return true;
    }
    return false;
  }

  void get_smallest_delta(tid from, const telset& gates, tid& to, int& dist) const {
    bool first = true;
    int pen = 0;
    for (auto it = u_.DELTA.lower_bound(tpair{from, std::numeric_limits<tid>::min()});
         it != u_.DELTA.end() && it->first.f == from; ++it) {
      if (!gates.contains(it->first.s)) continue;
      const int p = get(it->first.s);
      if (first || it->second < dist || (it->second == dist && p < pen)) {
        first = false;
        to = it->first.s;
        dist = it->second;
        pen = p;
      }
    }
  }

  truua& u_;
  std::map<tid, int> penalty_;
};

}  // namespace literal
