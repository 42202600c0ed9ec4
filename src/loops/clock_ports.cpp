/*
 * Keeps the clock-named and the unnamed ports of CI apart; refresh must follow each change to CI
 * or GN, or choose works from stale sets.
 */
#include "loops/clock_ports.h"

bool isclockname(std::string_view name) {
  auto same = [&](std::string_view word) {
    if (name.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char c = name[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  return same("ck") || same("clk") || same("clock");
}

tclockports::tclockports(const tuua& uua) {
  for (tid p : uua.CI) refresh(uua, p);
}

void tclockports::refresh(const tuua& uua, tid port) {
  // Dropping the old state first covers ports that left CI or were renamed.
  named_.erase(port);
  unnamed_.erase(port);
  if (!uua.CI.contains(port)) return;
  auto name = uua.GN.find(port);
  if (name == uua.GN.end()) {
    unnamed_.insert(port);
  } else if (isclockname(name->second)) {
    named_.insert(port);
  }
}

tid tclockports::choose(tuua& uua) {
  bool found = !named_.empty();
  tid port = found ? *named_.begin() : 0;
  // With named 7 and unnamed 3 and 9, only 3 gets an empty name and leaves the set.
  for (auto it = unnamed_.begin(); it != unnamed_.end() && (!found || *it < port);) {
    uua.GN[*it];
    it = unnamed_.erase(it);
  }
  return port;
}
