/*
 * Puts a joining element in front of each circuit output or element input whose bits come from two
 * or more driving gates, so that the port ends up with one driver. A table from bit number to
 * driving gates is built first, then the ports are looked up in it one by one and rewritten in
 * place to the join's fresh output bits. New elements are held back and appended to the netlist
 * only after the last port. The remaining functions give a join's type name and its description,
 * as library text and as an in-memory element.
 */
#include "frontend/joins.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace {

// A gate that can drive: owner -1 is the circuit; group 0 inputs,
// 1 bidirectional gates, 2 outputs.
struct tsource {
  int owner = 0;
  int group = 0;
  // Position within the owner's gate list of that group, so two bits of one gate compare equal as
  // a source and need no join.
  std::size_t index = 0;
  friend bool operator==(const tsource&, const tsource&) = default;
};

class tjoiner {
 public:
  explicit tjoiner(tnetlist& nl) : nl_(nl) {
    auto enter = [&](int owner, int group, const std::vector<tnlgate>& gates) {
      for (std::size_t i = 0; i < gates.size(); ++i) {
        for (int b : gates[i].bits) {
          std::vector<tsource>& d = drivers_[b];
          tsource s{owner, group, i};
          // A gate may carry the same bit at several positions; it is still entered once as its
          // driver.
          if (std::find(d.begin(), d.end(), s) == d.end()) d.push_back(s);
        }
      }
    };
    enter(-1, 0, nl.circuit.in);
    enter(-1, 1, nl.circuit.inout);
    for (std::size_t e = 0; e < nl.elements.size(); ++e) {
      enter(static_cast<int>(e), 1, nl.elements[e].inout);
      enter(static_cast<int>(e), 2, nl.elements[e].out);
    }
  }

  // Gives the port `g` of `owner` (nullptr: the circuit) a single driver
  // where it has more.
  void receive(const tnlowner* owner, tnlgate& g) {
    const std::string owner_name = owner ? owner->name : "";
    std::vector<tsource> sources;
    std::vector<std::vector<int>> parts;  // the bits each source gives
    std::vector<std::size_t> driven;      // positions of the bits with a driver
    for (std::size_t p = 0; p < g.bits.size(); ++p) {
      auto d = drivers_.find(g.bits[p]);
      // A bit without a driver keeps its number and its place in the port: with bits 5, 0, 7 and
      // no driver for 0, only positions 0 and 2 are rewritten.
      if (d == drivers_.end()) continue;
      driven.push_back(p);
      for (const tsource& s : d->second) {
        std::size_t k = static_cast<std::size_t>(std::find(sources.begin(), sources.end(), s) - sources.begin());
        if (k == sources.size()) {
          sources.push_back(s);
          parts.emplace_back();
        }
        // If X drives bit 5 and Y drives 5 and 6, the parts are {5} and {5, 6}: three input bits
        // for an output of two.
        parts[k].push_back(g.bits[p]);
      }
    }
    if (sources.size() < 2) return;

    std::vector<int> key;
    for (std::size_t p : driven) key.push_back(g.bits[p]);
    // Ports with the same sequence of driven bits share one join, which carries the name of the
    // first port that needed it.
    auto [made, fresh] = made_.try_emplace(key);
    if (fresh) {
      const std::string name = "$join$" + (owner_name.empty() ? "" : owner_name + ".") + g.name;
      const std::string what = owner_name.empty() ? "unit output " + g.name : g.name + " of " + owner_name;
      // The full name and place: those of the port the join drives.
      tnlowner origin;
      origin.full_name =
          "$join$" + (owner ? full_or_name(*owner) + "." : "") + (g.full_name.empty() ? g.name : g.full_name);
      if (owner) {
        origin.file = owner->file;
        origin.line = owner->line;
      }
      origin_ = &origin;
      made->second = join(name, parts, driven.size(), what);
      origin_ = nullptr;
    }
    for (std::size_t i = 0; i < driven.size(); ++i) g.bits[driven[i]] = made->second[i];
  }

 private:
  // Adds the join(s) of `parts` with an output of `positions` bits and
  // returns the bits of that output.  (A bit with several drivers is in
  // several parts, so the parts may hold more bits than the output.)
  std::vector<int> join(const std::string& name, const std::vector<std::vector<int>>& parts, std::size_t positions,
                        const std::string& what) {
    // Too many sources for one element become a tree. Were the limit 4, nine parts would give two
    // joins of four, the ninth part passed on as it is, and a final join of three.
    if (parts.size() > kOwnerMaxGates) {
      std::vector<std::vector<int>> outputs;
      for (std::size_t at = 0; at < parts.size(); at += kOwnerMaxGates) {
        std::size_t end = std::min(parts.size(), at + kOwnerMaxGates);
        std::vector<std::vector<int>> chunk(parts.begin() + static_cast<std::ptrdiff_t>(at),
                                            parts.begin() + static_cast<std::ptrdiff_t>(end));
        std::size_t bits = 0;
        for (const auto& part : chunk) bits += part.size();
        outputs.push_back(chunk.size() == 1 ? chunk[0] : join(name, chunk, bits, "a join of " + what));
      }
      return join(name, outputs, positions, what);
    }
    tnlowner j;
    j.name = name;
    if (origin_) {
      j.full_name = origin_->full_name;
      j.file = origin_->file;
      j.line = origin_->line;
    }
    j.type = join_type(parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
      tnlgate a;
      a.name = "A" + std::to_string(k);
      a.bits = parts[k];
      a.width = static_cast<int>(a.bits.size());
      j.in.push_back(std::move(a));
    }
    tnlgate y;
    y.name = "Y";
    // Fresh numbers, one per driven position in port order, which receive() relies on when it
    // writes them back.
    for (std::size_t i = 0; i < positions; ++i) y.bits.push_back(nl_.next_bit++);
    y.width = static_cast<int>(y.bits.size());
    std::vector<int> out = y.bits;
    j.out.push_back(std::move(y));
    nl_.details.push_back("join " + j.name + " (" + j.type + ") drives " + what);
    auto& sizes = nl_.join_sizes;
    if (std::find(sizes.begin(), sizes.end(), parts.size()) == sizes.end()) {
      // Keeps the sizes ascending and each once; the import describes every listed size that the
      // library lacks.
      sizes.insert(std::upper_bound(sizes.begin(), sizes.end(), parts.size()), parts.size());
    }
    ++nl_.joins;
    added_.push_back(std::move(j));
    return out;
  }

 public:
  std::vector<tnlowner> added_;

 private:
  static std::string full_or_name(const tnlowner& o) { return o.full_name.empty() ? o.name : o.full_name; }

  tnetlist& nl_;
  const tnlowner* origin_ = nullptr;  // the full name and place of the joins being made
  // Filled once by the constructor; output bits of joins are never entered.
  std::unordered_map<int, std::vector<tsource>> drivers_;
  std::map<std::vector<int>, std::vector<int>> made_;
};

}  // namespace

std::string join_type(std::size_t inputs) { return "$join" + std::to_string(inputs); }

std::string join_description(std::size_t inputs) {
  std::string r = "element(\"" + join_type(inputs) + "\", 'C', [";
  for (std::size_t k = 0; k < inputs; ++k) {
    if (k) r += ", ";
    // Each input is paired with the next, the last with the first. For 2 inputs: A0 to Y with A1
    // at x, then A1 to Y with A0 at x.
    r += "[[\"A" + std::to_string(k) + "\",\"Y\"],[\"A" + std::to_string((k + 1) % inputs) + "\",x]]";
  }
  return r + "])  the bits of " + std::to_string(inputs) + " sources side by side";
}

// Must state the same transfers as join_description(): the import checks cells against this form
// and writes the other to the copied library.
tels join_element(std::size_t inputs) {
  tels d;
  for (std::size_t k = 0; k < inputs; ++k) {
    tms t;
    t.from = "A" + std::to_string(k);
    t.to = "Y";
    t.mset.emplace("A" + std::to_string((k + 1) % inputs), "x");
    d.msv.push_back(std::move(t));
  }
  return d;
}

void insert_joins(tnetlist& nl) {
  tjoiner joiner(nl);
  for (tnlgate& g : nl.circuit.out) joiner.receive(nullptr, g);
  for (tnlowner& e : nl.elements) {
    for (tnlgate& g : e.in) joiner.receive(&e, g);
  }
  // Appending inside the loop above could reallocate the elements while they are being iterated
  // and pointed to.
  for (tnlowner& j : joiner.added_) nl.elements.push_back(std::move(j));
}
