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
  // Elements of the hitting set: the sink ports of the cuttable connections,
  // each with the connections into it.
  std::map<tid, int> index;
  std::vector<tid> sinks;
  std::vector<std::vector<tpair>> into;
  std::vector<std::vector<int>> sets;
  for (const auto& [key, seq] : loopscut) {
    ++res.loops;
    std::vector<int> set;
    for (std::size_t x : cut_positions(seq.size())) {
      tpair c{seq[x], seq[x + 1]};
      if (!u.C.contains(c)) continue;
      auto [it, fresh] = index.try_emplace(c.s, static_cast<int>(sinks.size()));
      if (fresh) {
        sinks.push_back(c.s);
        into.emplace_back();
      }
      into[static_cast<std::size_t>(it->second)].push_back(c);
      set.push_back(it->second);
    }
    if (set.empty())
      ++res.uncuttable;
    else
      sets.push_back(std::move(set));
  }
  res.candidates = sinks.size();
  thitting_set h = minimum_hitting_set(static_cast<int>(sinks.size()), sets, deadline);
  // One connection into each chosen sink; a connection that leaves another
  // chosen sink would be gone once that sink is cut, so it comes last.
  telset chosen_sinks;
  for (int e : h.chosen) chosen_sinks.insert(sinks[static_cast<std::size_t>(e)]);
  for (int e : h.chosen) {
    std::vector<tpair>& cs = into[static_cast<std::size_t>(e)];
    std::sort(cs.begin(), cs.end());
    auto good = std::find_if(cs.begin(), cs.end(), [&](const tpair& c) { return !chosen_sinks.contains(c.f); });
    res.chosen.push_back(good != cs.end() ? *good : cs.front());
  }
  std::sort(res.chosen.begin(), res.chosen.end());
  res.lower = h.lower;
  return res;
}
