// Runs the plain and the indexed transparency-path search on copies of one
// unit and tells the first difference in what they leave behind: I, II,
// DELTA, RO (with the order of equal keys), the progress text and the path
// counts of the last source.
#pragma once

#include <map>
#include <sstream>
#include <string>

#include "analysis/paths.h"
#include "paths_literal.h"

namespace paths_testing {

struct toutcome {
  tpairset I, II;
  tdelta DELTA;
  tro RO;
  std::string progress;
  std::map<tid, int> penalty;
};

// What the penalty table holds before the run: a stale entry that each source
// clears away, so that it is left only by a unit without ports.
constexpr tid kStale = -5;
constexpr int kStalePenalty = 3;

inline toutcome plain(truua u) {
  literal::tpaths search(u, {{kStale, kStalePenalty}});
  std::ostringstream f;
  search.findI(f);
  return {u.I, u.II, u.DELTA, u.RO, f.str(), search.penalty()};
}

inline toutcome indexed(truua u, unsigned threads) {
  std::ostringstream f;
  tpenalty penalty;
  penalty.set(kStale, kStalePenalty);
  find_paths(u, f, penalty, threads);
  toutcome out{u.I, u.II, u.DELTA, u.RO, f.str(), {}};
  for (const telset* s : {&u.PI, &u.PO, &u.P, &u.E}) {
    for (tid id : *s) {
      if (penalty.get(id) != 0) out.penalty[id] = penalty.get(id);
    }
  }
  if (penalty.get(kStale) != 0) out.penalty[kStale] = penalty.get(kStale);
  return out;
}

inline std::string show(const tpair& p) {
  std::ostringstream s;
  s << "(" << p.f << "," << p.s << ")";
  return s.str();
}
inline std::string show(int v) { return std::to_string(v); }
inline std::string show(const tsequence& seq) {
  std::ostringstream s;
  s << "[";
  for (std::size_t i = 0; i < seq.size(); ++i) s << (i ? "," : "") << seq[i];
  s << "]";
  return s.str();
}
template <class K, class V>
std::string show(const std::pair<K, V>& e) {
  return show(e.first) + "->" + show(e.second);
}
inline std::string show(const tro::value_type& e) { return show(e.first) + "->" + show(e.second); }

// The first entry in which two ordered containers differ, or "".
template <class T>
std::string first_difference(const char* name, const T& a, const T& b) {
  auto i = a.begin(), j = b.begin();
  for (; i != a.end() && j != b.end(); ++i, ++j) {
    if (!(*i == *j)) return std::string(name) + ": " + show(*i) + " against " + show(*j);
  }
  if (i != a.end()) return std::string(name) + ": " + show(*i) + " against nothing";
  if (j != b.end()) return std::string(name) + ": nothing against " + show(*j);
  return "";
}

inline std::string first_difference(const toutcome& a, const toutcome& b) {
  for (std::string d : {first_difference("I", a.I, b.I), first_difference("II", a.II, b.II),
                        first_difference("DELTA", a.DELTA, b.DELTA), first_difference("RO", a.RO, b.RO),
                        first_difference("penalty", a.penalty, b.penalty)}) {
    if (!d.empty()) return d;
  }
  if (a.progress != b.progress) return "progress: \"" + a.progress + "\" against \"" + b.progress + "\"";
  return "";
}

}  // namespace paths_testing
