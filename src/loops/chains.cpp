#include "loops/chains.h"

tchains::tchain tchains::extend(tchain c, std::uint32_t entry, std::span<const tid> seq, bool reversed) {
  if (seq.empty()) return c;
  const tid head = reversed ? seq.back() : seq.front();
  const tid tail = reversed ? seq.front() : seq.back();
  const auto n = static_cast<std::uint32_t>(seq.size());
  links_.push_back(c == kEmpty ? tlink{c, entry, reversed, n, head, tail}
                               : tlink{c, entry, reversed, links_[c].length + n, links_[c].first, tail});
  return static_cast<tchain>(links_.size() - 1);
}

void tchains::spell(tchain c, const troindex& ro, tsequence& out) const {
  std::vector<tchain> path;
  for (; c != kEmpty; c = links_[c].parent) path.push_back(c);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const tlink& l = links_[*it];
    const std::span<const tid> seq = ro.entries()[l.entry].seq;
    if (l.reversed) {
      out.insert(out.end(), seq.rbegin(), seq.rend());
    } else {
      out.insert(out.end(), seq.begin(), seq.end());
    }
  }
}
