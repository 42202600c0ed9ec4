/*
 * Finds out which flip-flop bits of a Yosys JSON netlist depend on which others, and writes and
 * reads the result as a text file. flip_flop_bits_of_json gives the signal bits dense numbers,
 * turns the cells into edges and flip-flops of a tbuilder, and lets graph() carry sets of
 * flip-flops along the edges. Signal bits and helper nodes share one range of numbers, so all bits
 * must be numbered before the first helper is made. Names and flip-flops are produced in the same
 * order, which makes the position of a name its flip-flop number. The reader accepts only the
 * layout and edge order that the writer gives to such a result.
 */
#include "frontend/flip_flop_bits.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "common/errors.h"
#include "common/safe_output.h"
#include "frontend/register_cells.h"

namespace {

using json = nlohmann::json;

// The first line of the file, compared as a whole when reading, so another number after the word
// makes the file unreadable here.
constexpr const char* kHeader = "ufm-bits 1";

// Carries a message from the helpers to the public functions, which catch it and return it as
// `why`.
struct tbad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// For keys that must be there. The result refers into obj, so it is valid only as long as the
// document is.
const json& at(const json& obj, const char* key, const std::string& where) {
  if (!obj.is_object() || !obj.contains(key)) throw tbad(where + " has no \"" + key + "\"");
  return obj.at(key);
}

// The signal bits of a netlist numbered from 0 in the order they are met,
// so that the graph has no more nodes than the text has bits, whatever
// numbers the netlist uses.
using tbit_numbers = std::unordered_map<long long, int>;

// A port's bits by position: the signal bit (renumbered), or -1 for a
// constant.
std::vector<int> port_bits(const json& bits, const std::string& where, tbit_numbers& numbers) {
  // Yosys writes constant bits as strings. They keep their place in the list because cells are
  // matched by position: [7,"0",9] in a fresh map gives 0, -1, 1.
  if (!bits.is_array()) throw tbad("the bits of " + where + " are not a list");
  std::vector<int> out;
  out.reserve(bits.size());
  for (const json& b : bits) {
    if (b.is_number_integer()) {
      const long long v = b.get<long long>();
      if (v < 0 || v >= INT32_MAX) throw tbad("the bits of " + where + " hold the number " + std::to_string(v));
      // The size is read before the insertion, so a bit met for the first time gets the next
      // number and a known bit its old one.
      out.push_back(numbers.try_emplace(v, static_cast<int>(numbers.size())).first->second);
    } else {
      out.push_back(-1);
    }
  }
  return out;
}

// Whether a parameter or attribute is set: a number other than 0, or a
// string of binary digits with a 1.
bool flag(const json& obj, const char* key) {
  // A key that is absent, or a value of another kind, counts as not set.
  if (!obj.is_object()) return false;
  auto it = obj.find(key);
  if (it == obj.end()) return false;
  if (it->is_number_integer()) return it->get<long long>() != 0;
  if (!it->is_string()) return false;
  const std::string& s = it->get_ref<const std::string&>();
  // "0010" is set, "0000" and "xx" are not, and text such as "2" is no binary number and so not
  // set either.
  return s.find_first_not_of("01xz") == std::string::npos && s.find('1') != std::string::npos;
}

// A name asked for must exist, even if the netlist has a single module. Without one, a sole module
// is taken as it is, and among several the first with a set "top" attribute.
json::const_iterator top_module(const json& modules, const std::string& wanted) {
  if (!modules.is_object() || modules.empty()) throw tbad("the netlist has no module");
  if (!wanted.empty()) {
    auto m = modules.find(wanted);
    if (m == modules.end()) throw tbad("the netlist has no module " + wanted);
    return m;
  }
  if (modules.size() == 1) return modules.begin();
  for (auto m = modules.begin(); m != modules.end(); ++m) {
    if (m->is_object() && m->contains("attributes") && flag((*m)["attributes"], "top")) return m;
  }
  throw tbad("the netlist has several modules and none is marked as the top");
}

// The ports of a register cell that take a value bit by bit: bit i of the
// port goes to bit i of Q.  Every other input but the clock goes to all bits.
bool per_bit_register_input(const std::string& port) {
  // A port that is not listed, such as an enable, is taken to affect the whole register. A missing
  // entry can therefore add dependencies but does not lose any.
  return port == "D" || port == "AD" || port == "SET" || port == "CLR";
}

// How input bits reach output bits. With bitwise, bit i goes to bit i; mux does the same for data
// while the select goes everywhere; pmux also wraps its wide B port; arithmetic sends bit i to bit
// i and those above; all joins every input to every output.
enum class tkind { bitwise, mux, pmux, arithmetic, all };

tkind kind_of(const std::string& type) {
  static const std::set<std::string> bitwise = {"$and",    "$or",    "$xor",    "$xnor",     "$not",    "$pos",
                                                "$buf",    "$_BUF_", "$_NOT_",  "$_AND_",    "$_OR_",   "$_XOR_",
                                                "$_NAND_", "$_NOR_", "$_XNOR_", "$_ANDNOT_", "$_ORNOT_"};
  // In these operations a result bit depends on operand bits at its own position or below, because
  // carries only move upwards. Comparisons do not work like that and fall to the last case.
  static const std::set<std::string> arithmetic = {"$add", "$sub", "$neg", "$mul"};
  if (bitwise.count(type)) return tkind::bitwise;
  if (arithmetic.count(type)) return tkind::arithmetic;
  if (type == "$mux" || type == "$bwmux" || type == "$_MUX_") return tkind::mux;
  if (type == "$pmux") return tkind::pmux;
  // Unknown types get full dependence, which may report too much but misses no path.
  return tkind::all;
}

// The dependency graph of signal bits and helper nodes, and the flip-flops.
class tbuilder {
 public:
  // Hands out the next free number, so it may be called only after reserve_bits; otherwise a
  // helper would take the number of a signal bit.
  int node() { return nodes_++; }
  void reserve_bits(int n) { nodes_ = std::max(nodes_, n); }
  // Constants are -1 and are dropped here, so callers can pass port bits unfiltered.
  void edge(int from, int to) {
    if (from >= 0 && to >= 0) edges_.emplace_back(from, to);
  }

  // A combinational cell: its input ports, by name, and its outputs.
  void cell(const std::string& type, const std::vector<std::pair<std::string, std::vector<int>>>& in,
            const std::vector<std::vector<int>>& out, const json& params) {
    // The positional rules need exactly one output port to match against. Cells with several
    // outputs, or none, are treated as fully connected.
    const tkind kind = out.size() == 1 ? kind_of(type) : tkind::all;
    std::vector<int> all_inputs;  // bits that go to every output bit
    if (kind != tkind::all) {
      const std::vector<int>& y = out.front();
      const int w = static_cast<int>(y.size());
      std::vector<int> chain;  // arithmetic: chain[i] gathers the input bits 0..i
      if (kind == tkind::arithmetic) {
        // The chain stands for the carry: bit 1 of an operand enters chain[1] and so reaches y[1],
        // y[2] and up, but not y[0]. It needs a number of edges that grows with the width, where
        // direct edges would grow with its square.
        for (int i = 0; i < w; ++i) {
          chain.push_back(node());
          if (i > 0) edge(chain[static_cast<std::size_t>(i) - 1], chain.back());
          edge(chain.back(), y[static_cast<std::size_t>(i)]);
        }
      }
      for (const auto& [port, bits] : in) {
        const int n = static_cast<int>(bits.size());
        // One select bit chooses for the whole word, so it goes to all outputs. $bwmux has a
        // select bit per data bit and is handled by position below.
        if ((kind == tkind::mux || kind == tkind::pmux) && port == "S" && type != "$bwmux") {
          all_inputs.insert(all_inputs.end(), bits.begin(), bits.end());
          continue;
        }
        if (kind == tkind::arithmetic) {
          // Operand bits above the width of Y cannot affect it. A narrow signed operand needs no
          // extra edges, since its top bit already climbs the chain.
          for (int i = 0; i < std::min(n, w); ++i)
            edge(bits[static_cast<std::size_t>(i)], chain[static_cast<std::size_t>(i)]);
          continue;
        }
        for (int i = 0; i < n; ++i) {
          // $pmux's B holds one word of the width of Y per select bit.
          const int o = kind == tkind::pmux && w > 0 ? i % w : i;
          if (o < w) edge(bits[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(o)]);
        }
        // A signed operand narrower than Y is extended by its top bit.
        const std::string signed_param = port + "_SIGNED";
        // With a signed operand of 4 bits and Y of 8, bit 3 also feeds y[4] to y[7].
        if (kind == tkind::bitwise && n > 0 && n < w && flag(params, signed_param.c_str())) {
          for (int o = n; o < w; ++o) edge(bits[static_cast<std::size_t>(n) - 1], y[static_cast<std::size_t>(o)]);
        }
      }
    } else {
      for (const auto& port : in) all_inputs.insert(all_inputs.end(), port.second.begin(), port.second.end());
    }
    // Constants are taken out first so that a cell with only constant shared inputs does not get a
    // helper node.
    all_inputs.erase(std::remove(all_inputs.begin(), all_inputs.end(), -1), all_inputs.end());
    if (all_inputs.empty()) return;
    // A node in the middle replaces an edge per pair: 64 inputs and 32 outputs take 96 edges and
    // not 2048.
    const int hub = node();
    for (int b : all_inputs) edge(b, hub);
    for (const std::vector<int>& o : out) {
      for (int b : o) edge(hub, b);
    }
  }

  // A register cell: one flip-flop per signal bit of Q; returns their
  // numbers by position of Q (-1 for a constant).
  std::vector<int> flip_flops(const std::vector<int>& q,
                              const std::vector<std::pair<std::string, std::vector<int>>>& in) {
    // No edge is made from the inputs to Q. The inputs are kept aside as end points and Q as a
    // starting point, so that paths in the graph stop at each register and do not run through it.
    std::vector<int> ffs;
    for (int b : q) {
      if (b < 0) {
        ffs.push_back(-1);
        continue;
      }
      ffs.push_back(static_cast<int>(ff_inputs_.size()));
      ff_inputs_.emplace_back();
      q_bits_.push_back(b);
    }
    int hub = -1;
    for (const auto& [port, bits] : in) {
      // The clock says when a value is taken and not which, so it is no dependency.
      if (port == "CLK") continue;
      if (per_bit_register_input(port)) {
        // Pairs are formed up to the shorter of the port and Q, and a constant on either side
        // gives no dependency.
        for (std::size_t i = 0; i < bits.size() && i < ffs.size(); ++i) {
          if (bits[i] >= 0 && ffs[i] >= 0) ff_inputs_[static_cast<std::size_t>(ffs[i])].push_back(bits[i]);
        }
        continue;
      }
      for (int b : bits) {
        if (b < 0) continue;
        // The helper is made at the first control bit that is not constant and entered once into
        // each flip-flop of the cell. Later control bits only need an edge to it.
        if (hub < 0) {
          hub = node();
          for (int f : ffs) {
            if (f >= 0) ff_inputs_[static_cast<std::size_t>(f)].push_back(hub);
          }
        }
        edge(b, hub);
      }
    }
    return ffs;
  }

  // The flip-flop edges: f -> g when the Q bit of f reaches an input node
  // of g.  The sets of flip-flops reaching each node are propagated in
  // topological order, in slices of flip-flops so that they stay small.
  std::vector<std::pair<int, int>> graph(std::size_t max_edges) const {
    const std::size_t n = static_cast<std::size_t>(nodes_);
    std::vector<std::vector<int>> out(n);
    std::vector<int> indegree(n, 0);
    for (auto [a, b] : edges_) {
      out[static_cast<std::size_t>(a)].push_back(b);
      // Parallel edges are counted one by one and taken off one by one below, so duplicates do no
      // harm to the order.
      ++indegree[static_cast<std::size_t>(b)];
    }
    // Kahn's order; nodes on combinational loops come last, in any order,
    // and are settled by repeating the propagation until nothing changes.
    std::vector<int> order;
    order.reserve(n);
    for (std::size_t v = 0; v < n; ++v) {
      if (indegree[v] == 0) order.push_back(static_cast<int>(v));
    }
    // The list is its own queue: it grows while it is walked, which is why the loop uses an index
    // and reads the size each time.
    for (std::size_t i = 0; i < order.size(); ++i) {
      for (int w : out[static_cast<std::size_t>(order[i])]) {
        if (--indegree[static_cast<std::size_t>(w)] == 0) order.push_back(w);
      }
    }
    const std::size_t acyclic = order.size();
    // What remains lies on a loop or behind one, since its count could not fall to zero.
    for (std::size_t v = 0; v < n; ++v) {
      if (indegree[v] > 0) order.push_back(static_cast<int>(v));
    }

    const std::size_t ffs = ff_inputs_.size();
    // Words per node in one slice: at most 64 MiB of sets.
    const std::size_t words_total = (ffs + 63) / 64;
    // The limit is 8388608 words shared by all nodes: a million nodes get 8 words each, which is
    // 512 flip-flops per slice. The lower bound of one keeps the slice loop moving however large
    // the graph is.
    const std::size_t budget = std::max<std::size_t>(1, (std::size_t{64} << 20) / 8 / std::max<std::size_t>(n, 1));
    const std::size_t slice_words = std::max<std::size_t>(1, std::min(words_total, budget));
    std::vector<std::pair<int, int>> result;
    std::vector<std::uint64_t> reach;
    std::vector<std::uint64_t> acc(slice_words);
    for (std::size_t first = 0; first < words_total; first += slice_words) {
      const std::size_t words = std::min(slice_words, words_total - first);
      // Each slice starts with empty sets; row v of `words` words tells which flip-flops of this
      // slice reach node v.
      reach.assign(n * words, 0);
      const std::size_t lo = first * 64, hi = std::min(ffs, (first + words) * 64);
      for (std::size_t f = lo; f < hi; ++f) {
        const std::size_t at = static_cast<std::size_t>(q_bits_[f]) * words + (f - lo) / 64;
        // Each flip-flop starts in the set of its own Q bit. It is added with an OR because the
        // word is shared with the neighbouring flip-flops of the slice.
        reach[at] |= std::uint64_t{1} << ((f - lo) % 64);
      }
      // Adds the set of v to each successor and tells whether any of them grew.
      auto push = [&](int v) {
        bool changed = false;
        const std::uint64_t* from = &reach[static_cast<std::size_t>(v) * words];
        for (int w : out[static_cast<std::size_t>(v)]) {
          std::uint64_t* to = &reach[static_cast<std::size_t>(w) * words];
          for (std::size_t k = 0; k < words; ++k) {
            const std::uint64_t next = to[k] | from[k];
            changed = changed || next != to[k];
            to[k] = next;
          }
        }
        return changed;
      };
      // One pass settles these nodes, because every predecessor comes earlier in the order.
      for (std::size_t i = 0; i < acyclic; ++i) push(order[i]);
      for (bool changed = order.size() > acyclic; changed;) {
        changed = false;
        // push stands first in the condition so that it runs for each node even after a change was
        // seen. Sets only grow and are finite, so the rounds come to an end.
        for (std::size_t i = acyclic; i < order.size(); ++i) changed = push(order[i]) || changed;
      }
      // Merges the sets of all input nodes of g before writing pairs, so that a flip-flop arriving
      // by several paths gives one edge. As each source belongs to one slice, the result holds no
      // duplicates.
      for (std::size_t g = 0; g < ffs; ++g) {
        std::fill(acc.begin(), acc.begin() + static_cast<std::ptrdiff_t>(words), 0);
        for (int v : ff_inputs_[g]) {
          const std::uint64_t* from = &reach[static_cast<std::size_t>(v) * words];
          for (std::size_t k = 0; k < words; ++k) acc[k] |= from[k];
        }
        for (std::size_t k = 0; k < words; ++k) {
          // Clearing the lowest set bit each time visits only the members: binary 1010 gives bit
          // 1, then bit 3.
          for (std::uint64_t x = acc[k]; x != 0; x &= x - 1) {
            const std::size_t f = lo + k * 64 + static_cast<std::size_t>(__builtin_ctzll(x));
            result.emplace_back(static_cast<int>(f), static_cast<int>(g));
            // Checked at each pair, so exactly max_edges pass and a dense design stops early
            // without filling memory.
            if (result.size() > max_edges)
              throw tbad("the flip-flops have more than " + std::to_string(max_edges) +
                         " dependencies bit by bit, more than a bits file takes");
          }
        }
      }
    }
    // The pairs come out by slice and target, while the file format demands ascending order by
    // source and then target.
    std::sort(result.begin(), result.end());
    return result;
  }

  std::size_t flip_flop_count() const { return ff_inputs_.size(); }

 private:
  // The next free node number: signal bits hold those below the reserved count, helpers the ones
  // after.
  int nodes_ = 0;
  std::vector<std::pair<int, int>> edges_;
  std::vector<std::vector<int>> ff_inputs_;  // nodes whose values flip-flop f takes
  std::vector<int> q_bits_;                  // the signal bit of flip-flop f's Q
};

// A designer's signal: a netname without "$" that Yosys does not hide.
struct tsignal {
  std::string name;
  std::vector<int> bits;  // by position, -1 for a constant
  // The index of the lowest bit in the declared range; upto marks a range that counts upwards,
  // such as [0:7], whose first stored bit has the highest index.
  long long offset = 0;
  bool upto = false;
};

std::string bit_name(const tsignal& s, std::size_t position) {
  // For 8 bits at offset 0, position 2 is s[2], or s[5] when the range counts upwards. A single
  // bit keeps its index only if the offset is not 0.
  if (s.bits.size() == 1 && s.offset == 0) return s.name;
  const long long index = s.upto ? s.offset + static_cast<long long>(s.bits.size() - 1 - position)
                                 : s.offset + static_cast<long long>(position);
  return s.name + "[" + std::to_string(index) + "]";
}

// No line breaks or other control characters in a name of the file.
std::string printable(std::string s) {
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  // An empty name would give an empty line, which the reader refuses.
  return s.empty() ? "?" : s;
}

}  // namespace

// Counts the flip-flops whose next value depends on their own present one, as in a counter bit.
std::size_t tflip_flop_bits::self_loops() const {
  return static_cast<std::size_t>(
      std::count_if(edges.begin(), edges.end(), [](auto e) { return e.first == e.second; }));
}

bool flip_flop_bits_of_json(const std::string& text, const std::string& top, tflip_flop_bits& result, std::string& why,
                            std::size_t max_edges) {
  // Cleared at the start and again in both handlers, so a false return leaves an empty result.
  result = tflip_flop_bits{};
  try {
    const json doc = json::parse(text);
    const auto mod = top_module(at(doc, "modules", "the netlist"), top);
    const std::string mwhere = "module " + mod.key();

    std::vector<tsignal> signals;
    tbit_numbers numbers;
    if (mod->contains("netnames")) {
      for (const auto& [name, net] : at(*mod, "netnames", mwhere).items()) {
        tsignal s;
        s.name = name;
        // Read before the name is judged, so a malformed bit list is an error even for a name that
        // is then skipped.
        s.bits = port_bits(at(net, "bits", "netname " + name), "netname " + name, numbers);
        if (name.empty() || name.find('$') != std::string::npos || flag(net, "hide_name")) continue;
        if (auto off = net.find("offset"); off != net.end() && off->is_number_integer()) {
          // Bounded so that the index arithmetic in bit_name cannot overflow.
          s.offset = std::clamp<long long>(off->get<long long>(), -1000000000, 1000000000);
        }
        s.upto = flag(net, "upto");
        signals.push_back(std::move(s));
      }
    }
    std::set<std::string> ports;  // the module's ports, by name
    if (mod->contains("ports") && mod->at("ports").is_object()) {
      for (const auto& p : mod->at("ports").items()) ports.insert(p.key());
    }
    tbuilder g;
    std::vector<std::string> names;
    // The way back from a bit to all the names it goes by, since one bit often belongs to several
    // nets.
    std::unordered_map<int, std::vector<std::pair<std::size_t, std::size_t>>> signals_of_bit;  // (signal, position)
    for (std::size_t s = 0; s < signals.size(); ++s) {
      for (std::size_t p = 0; p < signals[s].bits.size(); ++p) {
        if (signals[s].bits[p] >= 0) signals_of_bit[signals[s].bits[p]].emplace_back(s, p);
      }
    }
    struct tcell {
      std::string name, type;
      std::vector<std::pair<std::string, std::vector<int>>> in;
      std::vector<std::pair<std::string, std::vector<int>>> out;
      const json* params = nullptr;  // in the netlist, which outlives the cells
    };
    const json no_params = json::object();
    // All cells are read before any goes into the builder, because their ports can bring in bits
    // that no netname has.
    std::vector<tcell> cells;
    if (mod->contains("cells")) {
      for (const auto& [name, c] : at(*mod, "cells", mwhere).items()) {
        const std::string where = "cell " + name + " of " + mwhere;
        tcell cell;
        cell.name = name;
        const json& type = at(c, "type", where);
        if (!type.is_string()) throw tbad("the type of " + where + " is not a string");
        cell.type = type.get<std::string>();
        if (c.contains("parameters")) cell.params = &c.at("parameters");
        const json* dirs = c.contains("port_directions") ? &c.at("port_directions") : nullptr;
        for (const auto& [port, bits] : at(c, "connections", where).items()) {
          std::vector<int> b = port_bits(bits, "port " + port + " of " + where, numbers);
          // A port without a stated direction counts as both input and output, so that no path
          // through it is lost.
          std::string dir = "inout";
          if (dirs && dirs->is_object() && dirs->contains(port) && dirs->at(port).is_string())
            dir = dirs->at(port).get<std::string>();
          // Copied for the inputs first; only the second use may move the list away.
          if (dir == "input" || dir == "inout") cell.in.emplace_back(port, b);
          if (dir == "output" || dir == "inout") cell.out.emplace_back(port, std::move(b));
        }
        cells.push_back(std::move(cell));
      }
    }
    // From here on the map must not grow, as the builder puts its helper nodes right after these
    // numbers.
    g.reserve_bits(static_cast<int>(numbers.size()));
    for (const tcell& c : cells) {
      if (is_register_cell(c.type)) {
        std::vector<int> q;
        std::set<int> q_set;
        // Filled on demand and only for this cell, as the comparison with Q is costly and the same
        // signal comes up for many bits.
        std::map<std::size_t, bool> word_of;  // signal -> whether it holds all of Q
        for (const auto& [port, bits] : c.out) {
          if (port != "Q") continue;
          q = bits;
          q_set.insert(bits.begin(), bits.end());
        }
        const std::vector<int> ffs = g.flip_flops(q, c.in);
        for (std::size_t p = 0; p < q.size(); ++p) {
          // Skips the same positions that got no flip-flop, which keeps names and flip-flop
          // numbers in step.
          if (ffs[p] < 0) continue;
          // The signal of the bit: one that holds every bit of the cell's Q
          // (the register's word), then one that is no port of the module,
          // then the shortest name, then the first in alphabetical order.
          const tsignal* best = nullptr;
          std::size_t best_position = 0, best_signal = 0;
          auto rank = [&](std::size_t s) {
            auto [at, fresh] = word_of.try_emplace(s, false);
            if (fresh) {
              const std::set<int> held(signals[s].bits.begin(), signals[s].bits.end());
              at->second = std::all_of(q_set.begin(), q_set.end(), [&](int b) { return b < 0 || held.count(b) > 0; });
            }
            const std::string& n = signals[s].name;
            // The smaller tuple wins and false sorts before true, hence the negation. With Q on
            // bits 4 and 5, "count" holding both beats "lsb" holding only bit 4, although "lsb" is
            // shorter.
            return std::make_tuple(!at->second, ports.count(n) > 0, n.size(), std::cref(n));
          };
          if (auto it = signals_of_bit.find(q[p]); it != signals_of_bit.end()) {
            for (auto [s, position] : it->second) {
              // The strict comparison keeps the first position when one signal holds the bit
              // twice.
              if (!best || rank(s) < rank(best_signal)) {
                best = &signals[s];
                best_signal = s;
                best_position = position;
              }
            }
          }
          std::string name;
          if (best)
            name = bit_name(*best, best_position);
          else
            name = q.size() == 1 ? c.name : c.name + "[" + std::to_string(p) + "]";
          names.push_back(printable(name));
        }
        continue;
      }
      std::vector<std::vector<int>> out;
      for (const auto& port : c.out) out.push_back(port.second);
      g.cell(c.type, c.in, out, c.params != nullptr ? *c.params : no_params);
    }
    result.names = std::move(names);
    // May still throw on too many edges; the handler then drops the names stored just above.
    result.edges = g.graph(max_edges);
  } catch (const json::exception& e) {
    why = std::string("not a Yosys JSON netlist: ") + e.what();
    result = tflip_flop_bits{};
    return false;
  } catch (const tbad& e) {
    why = e.what();
    result = tflip_flop_bits{};
    return false;
  }
  return true;
}

bool write_flip_flop_bits(const tflip_flop_bits& bits, const std::string& path, std::string& why) {
  // The whole text is built in memory and handed over in one call. The counts come before their
  // lists so that the reader can check the length of each.
  std::string text = std::string(kHeader) + "\nflip-flops " + std::to_string(bits.names.size()) + "\n";
  // Filtered again because the names may not come from the function above, and a line break inside
  // one would shift all later lines.
  for (const std::string& n : bits.names) text += printable(n) + "\n";
  text += "edges " + std::to_string(bits.edges.size()) + "\n";
  for (auto [a, b] : bits.edges) text += std::to_string(a) + " " + std::to_string(b) + "\n";
  clear_system_error();
  if (write_file_safely(path, text)) return true;
  why = "cannot write " + path + reason_text(system_reason());
  return false;
}

namespace {

// A count or vertex number: decimal digits only, below `limit`.
bool number(const std::string& s, std::size_t limit, std::size_t& v) {
  // Twelve digits fit the type, and from_chars takes no sign or leading blank for an unsigned
  // number. The test on its end refuses "12x".
  if (s.empty() || s.size() > 12) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && v < limit;
}

}  // namespace

tbits_read read_flip_flop_bits(const std::string& path, tflip_flop_bits& bits, std::string& why) {
  bits = tflip_flop_bits{};
  std::error_code ec;
  // A missing file is reported apart from a bad one and sets no message.
  if (!std::filesystem::exists(path, ec)) return tbits_read::absent;
  // On Linux a directory can be opened as a stream and fails only at the first read, so it is
  // caught by name here.
  if (std::filesystem::is_directory(path, ec)) {
    why = path + ": Is a directory";
    return tbits_read::bad;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot read " + path + reason_text(unreadable_reason(path));
    return tbits_read::bad;
  }
  std::size_t line_no = 0;
  std::string line;
  auto next = [&]() {
    // The missing line is the one after the last line read, hence the + 1.
    if (!std::getline(in, line)) throw tbad("line " + std::to_string(line_no + 1) + ": the file ends early");
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
  };
  auto fail = [&](const std::string& what) { return tbad("line " + std::to_string(line_no) + ": " + what); };
  // A count "WORD N"; N may not be more than the lines the file can still
  // hold, so that nothing is reserved for a count the file does not have.
  const std::size_t size = static_cast<std::size_t>(std::filesystem::file_size(path, ec));
  auto count = [&](const std::string& word) {
    next();
    std::size_t n = 0;
    // rfind from position 0 tests only the start of the line.
    if (line.rfind(word + " ", 0) != 0 || !number(line.substr(word.size() + 1), size / 2 + 1, n))
      throw fail("\"" + word + " N\" expected");
    return n;
  };
  try {
    next();
    if (line != kHeader) throw fail("not a bits file (no \"" + std::string(kHeader) + "\" line)");
    const std::size_t n = count("flip-flops");
    // Edges store the numbers as int, so the count has to fit one.
    if (n > INT32_MAX) throw fail("too many flip-flops");
    bits.names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      next();
      if (line.empty()) throw fail("a flip-flop without a name");
      bits.names.push_back(line);
    }
    const std::size_t m = count("edges");
    bits.edges.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
      next();
      const std::size_t space = line.find(' ');
      std::size_t a = 0, b = 0;
      // Split at the first space; a further space or other text lands in the second number and is
      // refused there.
      if (space == std::string::npos || !number(line.substr(0, space), n, a) || !number(line.substr(space + 1), n, b))
        throw fail("\"FROM TO\" expected, two flip-flop numbers below " + std::to_string(n));
      const std::pair<int, int> e(static_cast<int>(a), static_cast<int>(b));
      // Equal pairs fail as well, so an accepted file has no duplicate edges.
      if (!bits.edges.empty() && e <= bits.edges.back()) throw fail("the edges are not in ascending order");
      bits.edges.push_back(e);
    }
    // A line end after the last edge does not count as a further line, but an empty line after it
    // does.
    if (std::getline(in, line)) {
      ++line_no;
      throw fail("more lines than the edges counted");
    }
    // Tells a read error from the ordinary end of the file, as both make getline fail.
    if (in.bad()) throw tbad("cannot read the file");
  } catch (const tbad& e) {
    why = path + ": " + e.what();
    // Drops whatever was read before the error, so the caller never gets part of a file.
    bits = tflip_flop_bits{};
    return tbits_read::bad;
  }
  return tbits_read::ok;
}
