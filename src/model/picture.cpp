/*
 * Writes a unit's model as Graphviz text or as a list of counts. write_dot draws one node per
 * element or one per element type, depending on how many elements there are. Both drawings resolve
 * the two ends of a wire through the same port-to-element map. Nodes and arrows meet by name
 * alone, so the prefix and number written where a node is declared must match what tagged builds
 * for the arrows. Arrows are first gathered in ordered containers, which merges or counts repeated
 * ones and fixes the order of the output.
 */
#include "model/picture.h"

#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

// A node name: a letter for its kind and a number.  (Built by appending:
// GCC 12 warns wrongly about "literal" + std::string.)
std::string tagged(char kind, long long id) {
  std::string name(1, kind);
  name += std::to_string(id);
  return name;
}

constexpr const char* kInserted = "xdff";  // the type of registers the loop cutting inserts

// An id without an entry reads as an empty text, so a missing name or type gives a blank label
// instead of a missing node.
std::string text_of(const tgnames& names, tid id) {
  auto it = names.find(id);
  return it == names.end() ? std::string() : it->second;
}

// Node names: elements "e<id>", unit inputs "i<port>", unit outputs "o<port>".
struct tends {
  std::map<tid, tid> owner;  // element port -> element

  // Inverts PSI once, so that each wire end is a single lookup. emplace does not overwrite: a port
  // listed under two elements stays with the first one met.
  explicit tends(const tuua& u) {
    for (const auto& [el, ports] : u.PSI) {
      for (tid p : ports) owner.emplace(p, el);
    }
  }
  // The node a wire leaves from at port p, or "" when p drives nothing.
  std::string source(const tuua& u, tid p) const {
    // Seen from inside the unit, a unit input drives a wire, so it counts as a source; sink treats
    // unit outputs the same way.
    if (u.PI.contains(p)) return tagged('i', p);
    auto it = owner.find(p);
    // Belonging to an element is not enough: a port outside OUTP gives "", and the callers then
    // drop the wire.
    if (it != owner.end() && u.OUTP.contains(p)) return tagged('e', it->second);
    return "";
  }
  std::string sink(const tuua& u, tid p) const {
    if (u.PO.contains(p)) return tagged('o', p);
    auto it = owner.find(p);
    if (it != owner.end() && u.INP.contains(p)) return tagged('e', it->second);
    return "";
  }
};

std::string style_of(const tuua& u, tid el) {
  bool reg = u.R.contains(el);
  std::string s = reg ? "shape=box" : "shape=ellipse";
  // The inserted type is tested first, so such a register that is also in SCAN keeps this fill and
  // gets no wider border.
  if (text_of(u.ELT, el) == kInserted) {
    s += ",style=filled,fillcolor=\"#ffc857\"";
  } else if (u.SCAN.contains(el)) {
    s += ",style=filled,fillcolor=\"#9fd3f5\",penwidth=2";
  }
  return s;
}

void unit_ports(const tuua& u, std::ostream& out, const tpicture_labels& labels) {
  auto name = [&](tid p) { return labels.port ? labels.port(p) : text_of(u.GN, p); };
  for (tid p : u.PI) out << "  i" << p << " [shape=invhouse,label=" << dot_quoted(name(p)) << "];\n";
  for (tid p : u.PO) out << "  o" << p << " [shape=house,label=" << dot_quoted(name(p)) << "];\n";
}

void detailed(const tuua& u, std::ostream& out, const tpicture_labels& labels) {
  tends ends(u);
  unit_ports(u, out, labels);
  auto name = [&](tid el) { return labels.element ? labels.element(el) : text_of(u.ELN, el); };
  for (tid el : u.E) {
    // The line break between name and type passes through dot_quoted, which turns it into the
    // escape that Graphviz draws as a new line.
    out << "  e" << el << " [" << style_of(u, el) << ",label=" << dot_quoted(name(el) + "\n" + text_of(u.ELT, el))
        << "];\n";
  }
  // A set, because several wires may join the same two elements: two wires from outputs of element
  // 5 to inputs of element 7 give one "e5 -> e7".
  std::set<std::pair<std::string, std::string>> arrows;
  for (const tpair& c : u.C) {
    std::string a = ends.source(u, c.f), b = ends.sink(u, c.s);
    // Wires with an unresolved end are left out, and so are wires from an element back to itself.
    if (!a.empty() && !b.empty() && a != b) arrows.emplace(a, b);
  }
  for (const auto& [a, b] : arrows) out << "  " << a << " -> " << b << ";\n";
}

void summarised(const tuua& u, std::ostream& out) {
  tends ends(u);
  std::map<std::string, std::size_t> types, scan;
  std::map<std::string, bool> reg;
  for (tid el : u.E) {
    std::string t = text_of(u.ELT, el);
    ++types[t];
    // One register among the elements of a type is enough to draw the whole type as a box.
    reg[t] = reg[t] || u.R.contains(el);
    // A type gets a key here only when it has a scan element, so scan.count(t) below serves as the
    // test for "has some".
    if (u.SCAN.contains(el)) ++scan[t];
  }
  std::map<std::string, std::string> node;  // type -> node name
  std::size_t k = 0;
  for (const auto& [t, n] : types) {
    // Type names may hold characters that a bare Graphviz name may not, so nodes are numbered t1,
    // t2 and so on in the order of the map, and the type appears only in the label.
    std::string name = tagged('t', static_cast<long long>(++k));
    node[t] = name;
    std::string label = t + "\n" + std::to_string(n) + " elements";
    if (scan.count(t)) label += ", " + std::to_string(scan[t]) + " scan";
    out << "  " << name << " [" << (reg[t] ? "shape=box" : "shape=ellipse");
    if (t == kInserted)
      out << ",style=filled,fillcolor=\"#ffc857\"";
    else if (scan.count(t))
      out << ",style=filled,fillcolor=\"#9fd3f5\"";
    out << ",label=" << dot_quoted(label) << "];\n";
  }
  // Maps an element-level end to its summary node: "e12" gives id 12, then its type, then that
  // type's node name; "i3" gives "inputs". A type without a node yields an empty name, and the
  // wire is skipped.
  auto group = [&](const std::string& end) -> std::string {
    if (end.empty() || end[0] != 'e') return end.empty() ? "" : (end[0] == 'i' ? "inputs" : "outputs");
    return node[text_of(u.ELT, std::stoi(end.substr(1)))];
  };
  out << "  inputs [shape=invhouse,label=" << dot_quoted(std::to_string(u.PI.size()) + " unit inputs") << "];\n";
  out << "  outputs [shape=house,label=" << dot_quoted(std::to_string(u.PO.size()) + " unit outputs") << "];\n";
  std::map<std::pair<std::string, std::string>, std::size_t> arrows;
  for (const tpair& c : u.C) {
    std::string a = group(ends.source(u, c.f)), b = group(ends.sink(u, c.s));
    // Unlike the detailed picture, arrows from a node to itself stay, since two different elements
    // of one type may be wired together.
    if (!a.empty() && !b.empty()) ++arrows[{a, b}];
  }
  for (const auto& [ab, n] : arrows) out << "  " << ab.first << " -> " << ab.second << " [label=\"" << n << "\"];\n";
}

}  // namespace

void write_dot(const tuua& u, std::ostream& out, std::size_t detail_limit, const tpicture_labels& labels) {
  out << "digraph " << dot_quoted(u.name) << " {\n  rankdir=LR;\n  node [fontname=\"Helvetica\",fontsize=10];\n";
  // The limit is inclusive: with 300, a unit of 300 elements is drawn in detail and one of 301 is
  // summarised. The caller's labels reach only the detailed picture.
  if (u.E.size() <= detail_limit) {
    detailed(u, out, labels);
  } else {
    summarised(u, out);
  }
  out << "}\n";
}

void print_stats(const tuua& u, std::ostream& out) {
  std::size_t inserted = 0;
  // Adds 0 or 1 per entry; types recorded for ids outside E do not count.
  for (const auto& [el, type] : u.ELT) inserted += u.E.contains(el) && type == kInserted;
  std::size_t nets = 0;
  // Nodes of V without ports are not counted as nets.
  for (const auto& [node, ports] : u.V) nets += !ports.empty();
  out << "unit: " << u.name << '\n'
      << "elements: " << u.E.size() << '\n'
      << "registers: " << u.R.size() << " (inserted by loop cutting: " << inserted << ")\n"
      << "inverting elements: " << u.INV.size() << '\n'
      << "element ports: " << u.P.size() << " (inputs " << u.INP.size() << ", outputs " << u.OUTP.size()
      << ", clock-like " << u.CI.size() << ")\n"
      << "unit ports: " << u.PI.size() << " inputs, " << u.PO.size() << " outputs\n"
      << "connections: " << u.C.size() << '\n'
      << "nets: " << nets << '\n'
      << "transfers: " << u.M.size() << " (with conditions: " << u.MI.size() << ")\n"
      << "non-inverting pairs: " << u.I.size() << ", inverting pairs: " << u.II.size() << '\n'
      << "paths: " << u.RO.size() << ", distances: " << u.DELTA.size() << '\n'
      << "scan registers: " << u.SCAN.size() << '\n';
}

std::string dot_quoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    // Doubling backslashes keeps a backslash followed by n in a name apart from a real line break,
    // which becomes that escape below.
    if (c == '"' || c == '\\') q += '\\';
    if (c == '\n') {
      q += "\\n";
      continue;
    }
    q += c;
  }
  return q + '"';
}
