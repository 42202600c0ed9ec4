/*
 * Chooses for each element with a made-up name a signal that its outputs drive. signal_names()
 * first builds an index from bits to signals, then weighs the candidates of each element by how
 * many of their bits it drives. The winner passes through short_hierarchy(), with room kept for an
 * index range where only part of the signal is driven. The results are only wishes and leave the
 * netlist unchanged.
 */
#include "frontend/signal_names.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Whether a candidate name beats the one chosen so far: shorter, then
// alphabetically first.
bool better_name(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The index range of the bits of `s` at `positions` (ascending), when they
// are one run: "[i]" or "[hi:lo]"; "" otherwise.
std::string index_range(const tnlsignal& s, const std::vector<std::size_t>& positions) {
  // `positions` must hold at least one entry, as front() and back() are read below; a candidate
  // signal has at least one driven bit.
  for (std::size_t i = 1; i < positions.size(); ++i) {
    if (positions[i] != positions[i - 1] + 1) return "";
  }
  // Positions count from the signal's first bit, so the offset turns them into the designer's
  // indices: offset 4 with positions 2 and 3 gives "[7:6]".
  const long long lo = s.offset + static_cast<long long>(positions.front());
  const long long hi = s.offset + static_cast<long long>(positions.back());
  return lo == hi ? "[" + std::to_string(lo) + "]" : "[" + std::to_string(hi) + ":" + std::to_string(lo) + "]";
}

// Whether a signal name can stand as an element name as it is: the
// characters of Verilog identifiers, of a flattened hierarchy and of an
// index (an escaped identifier may hold anything, quotes included).
bool plain_name(const std::string& name) {
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
              c == '[' || c == ']' || c == ':';
    if (!ok) return false;
  }
  return !name.empty();
}

}  // namespace

std::string short_hierarchy(const std::string& name, std::size_t reserve) {
  const std::size_t room = kNameMaxLen > reserve ? kNameMaxLen - reserve : 0;
  std::string r = name;
  std::size_t start = 0;
  // Shortens one instance name at a time and stops as soon as the name fits. The last part has no
  // dot after it and is left whole, so the result can still be too long.
  while (r.size() > room) {
    std::size_t dot = r.find('.', start);
    if (dot == std::string::npos) break;
    // Stops at start + 1 so that the first character is not taken twice when the part is all
    // digits. For `core2.alu.acc` the first round gives `c2.alu.acc` and moves start to 3, the
    // second gives `c2.a.acc`.
    std::size_t digits = dot;
    while (digits > start + 1 && r[digits - 1] >= '0' && r[digits - 1] <= '9') --digits;
    std::string part = r.substr(start, 1) + r.substr(digits, dot - digits);
    r = r.substr(0, start) + part + r.substr(dot);
    start += part.size() + 1;
  }
  return r;
}

std::vector<std::string> signal_names(const tnetlist& nl) {
  std::unordered_map<int, std::vector<std::size_t>> signals_of_bit;
  for (std::size_t i = 0; i < nl.signals.size(); ++i) {
    for (int b : nl.signals[i].bits) {
      auto& v = signals_of_bit[b];
      // Signals are visited in order, so a repeat of the same signal under this bit can only be
      // the last entry.
      if (v.empty() || v.back() != i) v.push_back(i);
    }
  }
  std::vector<std::string> wanted(nl.elements.size());
  for (std::size_t e = 0; e < nl.elements.size(); ++e) {
    const tnlowner& el = nl.elements[e];
    if (el.name.empty() || el.name[0] != '$') continue;
    std::unordered_set<int> driven;
    // Bidirectional gates count as driving, like outputs.
    for (const auto* group : {&el.inout, &el.out}) {
      for (const tnlgate& g : *group) driven.insert(g.bits.begin(), g.bits.end());
    }
    std::vector<std::size_t> candidates;
    for (int b : driven) {
      auto it = signals_of_bit.find(b);
      if (it != signals_of_bit.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
    }
    // The set of driven bits has no fixed order. Sorting makes the choice repeatable, as the
    // earlier signal wins when two are equal in every respect.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    const tnlsignal* full = nullptr;
    const tnlsignal* part = nullptr;
    std::vector<std::size_t> part_positions;
    for (std::size_t c : candidates) {
      const tnlsignal& s = nl.signals[c];
      if (!plain_name(s.name)) continue;
      std::vector<std::size_t> positions;
      for (std::size_t p = 0; p < s.bits.size(); ++p) {
        if (driven.count(s.bits[p])) positions.push_back(p);
      }
      // A signal driven as a whole beats a partly driven one, however many bits the latter has.
      // Driving both bits of `ok` and 7 of the 8 bits of `data` gives `ok`.
      if (positions.size() == s.bits.size()) {
        if (!full || better_name(s.name, full->name)) full = &s;
      } else if (!part || positions.size() > part_positions.size() ||
                 (positions.size() == part_positions.size() && better_name(s.name, part->name))) {
        part = &s;
        part_positions = std::move(positions);
      }
    }
    if (full) {
      wanted[e] = short_hierarchy(full->name);
    } else if (part) {
      const std::string range = index_range(*part, part_positions);
      // The range is set aside before cutting, so that shortening takes its length from the
      // hierarchy and not from the index.
      wanted[e] = short_hierarchy(part->name, range.size()) + range;
    }
  }
  return wanted;
}
