/*
 * Writes the register graph as Graphviz text: first a node per register, named "r" and its id,
 * then the arrows.
 */
#include "report/register_picture.h"

#include <string>

#include "model/picture.h"

namespace {

std::string text_of(const tgnames& names, tid id) {
  auto it = names.find(id);
  return it == names.end() ? std::string() : it->second;
}

}  // namespace

void write_register_dot(const tuua& u, const tregister_graph& g, std::ostream& out, const tsource_names& names) {
  out << "digraph " << dot_quoted(u.name + " registers") << " {\n  rankdir=LR;\n"
      << "  node [fontname=\"Helvetica\",fontsize=10,shape=box];\n";
  for (tid r : g.registers) {
    out << "  r" << r
        << " [label=" << dot_quoted(element_words(u, names, r) + "\n" + std::to_string(r) + " " + text_of(u.ELT, r));
    // Tested before SCAN, so a register that is both is drawn orange.
    if (text_of(u.ELT, r) == "xdff") {
      out << ",style=filled,fillcolor=\"#ffc857\"";
    } else if (u.SCAN.contains(r)) {
      out << ",style=filled,fillcolor=\"#9fd3f5\",penwidth=2";
    }
    out << "];\n";
  }
  // Edges hold positions in g.registers, not ids: with registers 14 and 20, the edge (0, 1)
  // becomes "r14 -> r20".
  for (const auto& [a, b] : g.edges) out << "  r" << g.registers[a] << " -> r" << g.registers[b] << ";\n";
  out << "}\n";
}
