/*
 * Keeps the design's own names for gates and elements and finds which signal a list of bits
 * belongs to. An index from each bit to the signals holding it answers the lookups, giving a whole
 * signal, a part of one or a concatenation. netlist_source_names gathers the results under the ids
 * of the gates and elements, so it needs a numbered netlist.
 */
#include "frontend/netlist_names.h"

#include <unordered_map>

// Only the first of several places joined by "|" is used: "rtl/top.v:12.3-14.8|lib.v:5" gives
// top.v and 12. A last colon without a digit after it belongs to the file name, and the line stays
// 0. A line number of 1000000000 or more is cut off but also reads as 0.
void parse_src(const std::string& src, std::string& file, int& line) {
  file.clear();
  line = 0;
  std::string first = src.substr(0, src.find('|'));
  // FILE:LINE.COL-LINE.COL, FILE:LINE or FILE; the file may hold colons.
  const std::size_t colon = first.rfind(':');
  if (colon != std::string::npos && colon + 1 < first.size() && first[colon + 1] >= '0' && first[colon + 1] <= '9') {
    long long v = 0;
    for (std::size_t i = colon + 1; i < first.size() && first[i] >= '0' && first[i] <= '9' && v < 1000000000; ++i) {
      v = v * 10 + (first[i] - '0');
    }
    if (v < 1000000000) line = static_cast<int>(v);
    first.resize(colon);
  }
  const std::size_t slash = first.rfind('/');
  file = slash == std::string::npos ? first : first.substr(slash + 1);
}

// Fills only empty full names, so a repeated call keeps the first ones. It has to run before names
// are shortened.
void keep_full_names(tnetlist& nl) {
  auto keep = [](tnlowner& o) {
    if (o.full_name.empty()) o.full_name = o.name;
    for (auto* group : {&o.in, &o.inout, &o.out}) {
      for (tnlgate& g : *group) {
        if (g.full_name.empty()) g.full_name = g.name;
      }
    }
  };
  keep(nl.circuit);
  for (tnlowner& e : nl.elements) keep(e);
}

namespace {

// Where a bit stands: an index into nl.signals and one into that signal's bits.
struct tbit_place {
  std::size_t signal;
  std::size_t position;
};

// Whether signal a is the better name: shorter, then alphabetically first.
bool better(const tnlsignal& a, const tnlsignal& b) {
  return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
}

// Refers to the netlist without copying it, so the signals must not change while the index is in
// use.
class tsignal_index {
 public:
  explicit tsignal_index(const tnetlist& nl) : nl_(nl) {
    for (std::size_t s = 0; s < nl.signals.size(); ++s) {
      const std::vector<int>& bits = nl.signals[s].bits;
      for (std::size_t p = 0; p < bits.size(); ++p) {
        std::vector<tbit_place>& v = of_bit_[bits[p]];
        // Signals are visited in order, so looking at the last entry is enough to keep just the
        // first position of a bit within each signal.
        if (v.empty() || v.back().signal != s) v.push_back({s, p});
      }
    }
  }

  std::string name(const std::vector<int>& bits, const tnlsignal** place) const {
    if (place) *place = nullptr;
    if (bits.empty()) return "";
    // A signal holding all the bits in a run.
    const tbit_place* whole = nullptr;
    // A run has to start with bits[0], so only the signals holding that bit are candidates.
    if (auto it = of_bit_.find(bits[0]); it != of_bit_.end()) {
      for (const tbit_place& c : it->second) {
        if (!run_of(c, bits)) continue;
        if (!whole || better(nl_.signals[c.signal], nl_.signals[whole->signal])) whole = &c;
      }
    }
    if (whole) {
      if (place) *place = &nl_.signals[whole->signal];
      return part(whole->signal, whole->position, bits.size());
    }
    // Bit by bit, the runs of the best signal of each.
    struct trun {
      std::size_t signal, first, count;
    };
    // With a = {4, 5, 6, 7} and b = {9}, the bits {4, 5, 9} give the runs a from 0 with count 2
    // and b, written "{b, a[1:0]}". Bits that no signal holds are passed over.
    std::vector<trun> runs;
    for (int b : bits) {
      auto it = of_bit_.find(b);
      if (it == of_bit_.end()) continue;
      const tbit_place* best = &it->second.front();
      for (const tbit_place& c : it->second) {
        if (better(nl_.signals[c.signal], nl_.signals[best->signal])) best = &c;
      }
      // A run grows only while the same signal continues at its next position; anything else
      // starts a new one.
      if (!runs.empty() && runs.back().signal == best->signal &&
          runs.back().first + runs.back().count == best->position) {
        ++runs.back().count;
      } else {
        runs.push_back({best->signal, best->position, 1});
      }
    }
    if (runs.empty()) return "";
    if (place) *place = &nl_.signals[runs.front().signal];
    std::string r = "{";
    // Runs were collected from the lowest bit up, and a concatenation is written with the highest
    // part first.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      if (it != runs.rbegin()) r += ", ";
      r += part(it->signal, it->first, it->count);
    }
    return r + "}";
  }

 private:
  bool run_of(const tbit_place& c, const std::vector<int>& bits) const {
    const std::vector<int>& sb = nl_.signals[c.signal].bits;
    // Keeps the loop below within the signal's bits.
    if (c.position + bits.size() > sb.size()) return false;
    for (std::size_t i = 0; i < bits.size(); ++i) {
      if (sb[c.position + i] != bits[i]) return false;
    }
    return true;
  }

  std::string part(std::size_t signal, std::size_t first, std::size_t count) const {
    const tnlsignal& s = nl_.signals[signal];
    // The full signal goes by its bare name. Otherwise offset 4, first 2 and count 3 give "[8:6]",
    // and a count of 1 gives "[6]".
    if (first == 0 && count == s.bits.size()) return s.name;
    const long long lo = s.offset + static_cast<long long>(first);
    const long long hi = lo + static_cast<long long>(count) - 1;
    return s.name +
           (lo == hi ? "[" + std::to_string(lo) + "]" : "[" + std::to_string(hi) + ":" + std::to_string(lo) + "]");
  }

  const tnetlist& nl_;
  std::unordered_map<int, std::vector<tbit_place>> of_bit_;
};

}  // namespace

// Builds the index anew at each call; for many lookups one index is shared, as below. `place`
// points into nl.signals.
std::string signal_of_bits(const tnetlist& nl, const std::vector<int>& bits, const tnlsignal** place) {
  return tsignal_index(nl).name(bits, place);
}

tsource_names netlist_source_names(const tnetlist& nl) {
  const tsignal_index index(nl);
  tsource_names names;
  auto gate_entry = [&](const tnlgate& g) {
    tsource_entry e;
    e.name = g.full_name.empty() ? g.name : g.full_name;
    const tnlsignal* place = nullptr;
    e.signal = index.name(g.bits, &place);
    if (place) {
      e.file = place->file;
      e.line = place->line;
    }
    return e;
  };
  auto each = [&](const tnlowner& o) {
    for (const auto* group : {&o.in, &o.inout, &o.out}) {
      for (const tnlgate& g : *group) names.set_port(g.id, gate_entry(g));
    }
  };
  each(nl.circuit);
  for (const tnlowner& o : nl.elements) {
    tsource_entry e;
    e.name = o.full_name.empty() ? o.name : o.full_name;
    e.file = o.file;
    e.line = o.line;
    // A joining element gets no signal name of its own; its gates are still entered. Other
    // elements are named by their first output, or by their first bidirectional gate when they
    // have no output.
    const bool join = o.type.rfind("$join", 0) == 0;
    if (!join) {
      const std::vector<tnlgate>& drives = o.out.empty() ? o.inout : o.out;
      if (!drives.empty()) e.signal = index.name(drives.front().bits, nullptr);
    }
    names.set_element(o.id, std::move(e));
    each(o);
  }
  return names;
}
