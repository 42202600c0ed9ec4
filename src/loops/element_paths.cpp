#include "loops/element_paths.h"

#include <algorithm>

telementpaths::telementpaths(const tidsetmap& PSI, const troindex& ro, const tportowners& owners) {
  ids_.reserve(PSI.size());
  offsets_.reserve(PSI.size() + 1);
  offsets_.push_back(0);
  std::vector<std::uint32_t> touching;
  for (const auto& [el, ports] : PSI) {
    ids_.push_back(el);
    ro.touching(ports, touching);
    for (std::uint32_t pos : touching) {
      const tpair& key = ro.entries()[pos].key;
      steps_.push_back(tstep{pos, ports.contains(key.f), ports.contains(key.s)});
    }
    offsets_.push_back(static_cast<std::uint32_t>(steps_.size()));
  }
  ends_.reserve(ro.entries().size());
  auto dense = [&](tid port) {
    const tid el = owners.owner(port);
    return el == 0 ? kNone : index(el);
  };
  for (const troindex::tentry& e : ro.entries()) ends_.emplace_back(dense(e.key.f), dense(e.key.s));
}

telementpaths::tindex telementpaths::index(tid element) const {
  auto it = std::lower_bound(ids_.begin(), ids_.end(), element);
  return it != ids_.end() && *it == element ? static_cast<tindex>(it - ids_.begin()) : kNone;
}
