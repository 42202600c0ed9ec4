/*
 * Fits names into the record limit while keeping them distinct. short_names() works in two passes
 * over one scope, first reserving the names that may stay and then finding free ones for the rest.
 * fit_names() applies it separately to the circuit's ports and to its elements, and reports what
 * changed.
 */
#include "frontend/short_names.h"

#include <unordered_set>

namespace {

// `name` without the directories of the file names inside it: within
// each "$"-separated field, everything up to the last "/".
std::string without_dirs(const std::string& name) {
  std::string r;
  std::size_t field = 0;
  for (char c : name) {
    if (c == '/') {
      // Drops what was collected since the last "$": `$auto$lib/ff.cc:2$7` becomes
      // `$auto$ff.cc:2$7`.
      r.resize(field);
    } else {
      r.push_back(c);
      if (c == '$') field = r.size();
    }
  }
  return r;
}

}  // namespace

std::vector<std::string> short_names(const std::vector<std::string>& names, const std::vector<bool>& soft) {
  // Names beyond the end of `soft` count as not soft, so an empty vector marks none.
  auto is_soft = [&](std::size_t i) { return i < soft.size() && soft[i]; };
  std::unordered_set<std::string> used;
  std::vector<bool> kept(names.size(), false);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Reserved before anything is shortened, so that a cut or wished name cannot take a fitting
    // name that comes later in the list. The second of two equal names fails to insert and is
    // renamed below.
    if (!is_soft(i) && names[i].size() <= kNameMaxLen) kept[i] = used.insert(names[i]).second;
  }
  std::vector<std::string> out;
  out.reserve(names.size());
  unsigned long number = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    if (kept[i]) {
      out.push_back(n);
      continue;
    }
    std::string s = n.size() <= kNameMaxLen ? n : without_dirs(n);
    if (s.size() > kNameMaxLen || !used.insert(s).second) {
      std::string head = s;
      do {
        std::string tail(1, '~');
        tail += std::to_string(++number);
        // Cut from `head` rather than from the last attempt, so tails do not pile up. The number
        // runs through the whole scope: a second `clk` becomes `clk~1`, the next clash gets 2 or
        // higher.
        s = head.substr(0, kNameMaxLen - tail.size()) + tail;
      } while (!used.insert(s).second);
    }
    out.push_back(s);
  }
  return out;
}

void fit_names(tnetlist& nl, const std::vector<std::string>& wanted) {
  if (nl.circuit.name.size() > kNameMaxLen) {
    std::string cut = nl.circuit.name.substr(0, kNameMaxLen);
    nl.notes.push_back("the circuit " + nl.circuit.name + " is named " + cut);
    nl.circuit.name = cut;
  }

  std::vector<tnlgate*> ports;
  std::vector<std::string> names;
  for (auto* group : {&nl.circuit.in, &nl.circuit.inout, &nl.circuit.out}) {
    for (tnlgate& g : *group) {
      ports.push_back(&g);
      names.push_back(g.name);
    }
  }
  std::vector<std::string> fitted = short_names(names);
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (fitted[i] == names[i]) continue;
    nl.notes.push_back("port " + names[i] + " is named " + fitted[i]);
    ports[i]->name = fitted[i];
  }

  names.clear();
  std::vector<bool> soft;
  for (std::size_t e = 0; e < nl.elements.size(); ++e) {
    const bool wish = e < wanted.size() && !wanted[e].empty();
    names.push_back(wish ? wanted[e] : nl.elements[e].name);
    soft.push_back(wish);
  }
  fitted = short_names(names, soft);
  for (std::size_t e = 0; e < nl.elements.size(); ++e) {
    tnlowner& el = nl.elements[e];
    // Recorded even when the wish was met unchanged, since the element still loses its old name.
    if (soft[e]) {
      nl.details.push_back("cell " + el.name + " is named " + fitted[e] + " after its signal " + names[e]);
      ++nl.renamed;
    } else if (fitted[e] != el.name) {
      // A join is named after the port it drives; its shortening is a detail.
      (el.type.rfind("$join", 0) == 0 ? nl.details : nl.notes).push_back("cell " + el.name + " is named " + fitted[e]);
    }
    // Set last, because the messages above need the old name.
    el.name = fitted[e];
  }
}
