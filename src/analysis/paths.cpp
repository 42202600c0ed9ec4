// Transparency paths: the operations of the analysis model.  findI runs the
// search of paths_run.cpp on every core; the helpers answer the questions of
// the plain algorithm on the model's own relations.
#include <algorithm>
#include <limits>

#include "analysis/paths.h"

void truua::findI(std::ostream& f) { find_paths(*this, f, penalty, threads); }

void truua::findI(std::ostream& f, tpaths_search search) { search(*this, f, penalty, threads); }

// Only the entries (from, g) matter, so the scan starts at the first of them:
// the least (DELTA, penalty, id) among the ports of `gates`.
void truua::get_smallest_delta(tid from, const telset& gates, tid& to, int& dist) {
  bool chosen = false;
  int pen = 0;
  for (auto it = DELTA.lower_bound(tpair{from, std::numeric_limits<tid>::min()});
       it != DELTA.end() && it->first.f == from; ++it) {
    const tid g = it->first.s;
    if (!gates.contains(g)) continue;
    const int p = penalty.get(g);
    if (!chosen || it->second < dist || (it->second == dist && p < pen)) {
      chosen = true;
      to = g;
      dist = it->second;
      pen = p;
    }
  }
}

bool truua::is_invertor(tid port) const {
  auto owner = IPSI.find(port);
  return owner != IPSI.end() && INV.contains(owner->second);
}

bool truua::exists_ro(tpair pair, const tsequence& seq) const {
  auto [first, last] = RO.equal_range(pair);
  return std::any_of(first, last, [&](const auto& entry) { return entry.second == seq; });
}
