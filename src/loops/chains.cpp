/*
 * Stores chains as links to their parents, so chains can share a prefix, and spells one by walking
 * back to its start.
 */
#include "loops/chains.h"

tchains::tchain tchains::extend(tchain c, std::uint32_t entry, const troindex::tentry& e, bool reversed) {
  // An empty path adds no link, so every stored link has a first and a last port.
  if (e.size == 0) return c;
  const tid head = reversed ? e.last : e.first;
  const tid tail = reversed ? e.first : e.last;
  const std::uint32_t n = e.size;
  links_.push_back(c == kEmpty ? tlink{c, entry, reversed, n, head, tail}
                               : tlink{c, entry, reversed, links_[c].length + n, links_[c].first, tail});
  return static_cast<tchain>(links_.size() - 1);
}

void tchains::spell(tchain c, const troindex& ro, tsequence& out) const {
  std::vector<tchain> path;
  // Parents are met newest first, hence the reverse replay below.
  for (; c != kEmpty; c = links_[c].parent) path.push_back(c);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const tlink& l = links_[*it];
    ro.spell(l.entry, scratch_);
    const tsequence& seq = scratch_;
    if (l.reversed) {
      out.insert(out.end(), seq.rbegin(), seq.rend());
    } else {
      out.insert(out.end(), seq.begin(), seq.end());
    }
  }
}
