#include "cut/fewest_cuts.h"

#include <algorithm>
#include <map>

#include "graph/hitting_set.h"

std::vector<std::size_t> cut_positions(std::size_t n) {
  std::vector<std::size_t> x;
  if (n < 2) return x;
  if (n > 5) {
    for (std::size_t k = 0; k < (n - 4) / 2; ++k) x.push_back(2 * k + 2);
  } else {
    for (std::size_t k = 0; k < n / 2; ++k) x.push_back(2 * k);
  }
  return x;
}

tfewest_cuts fewest_cuts(const tuua& u, const tro& loopscut, const tdeadline& deadline) {
  tfewest_cuts res;
  std::map<tpair, int> index;
  std::vector<tpair> connections;
  std::vector<std::vector<int>> sets;
  for (const auto& [key, seq] : loopscut) {
    ++res.loops;
    std::vector<int> set;
    for (std::size_t x : cut_positions(seq.size())) {
      tpair c{seq[x], seq[x + 1]};
      if (!u.C.contains(c)) continue;
      auto [it, fresh] = index.try_emplace(c, static_cast<int>(connections.size()));
      if (fresh) connections.push_back(c);
      set.push_back(it->second);
    }
    if (set.empty()) ++res.uncuttable;
    else sets.push_back(std::move(set));
  }
  res.candidates = connections.size();
  thitting_set h = minimum_hitting_set(static_cast<int>(connections.size()), sets, deadline);
  for (int e : h.chosen) res.chosen.push_back(connections[static_cast<std::size_t>(e)]);
  std::sort(res.chosen.begin(), res.chosen.end());
  res.lower = h.lower;
  return res;
}
