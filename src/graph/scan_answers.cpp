/*
 * Builds the register graph of a unit, searches it for the fewest registers to scan, and turns the
 * result into short texts. Graph and search are timed separately and kept with the result in one
 * struct, which the text functions read without searching again. The variant for summaries shares
 * the search but gives up early on large units.
 */
#include "graph/scan_answers.h"

#include <algorithm>
#include <vector>

#include "common/timing.h"
#include "graph/digraph.h"

namespace {

// The search on a graph built already (its time in s.graph_seconds).
void search(tfewest_scan& s, bool keep_self_loops, double time_limit) {
  tfvs_options opt;
  opt.keep_self_loops = keep_self_loops;
  opt.time_limit = time_limit;
  const tstopwatch search_time;
  s.fvs = minimum_fvs(static_cast<int>(s.graph.registers.size()), s.graph.edges, opt);
  s.search_seconds = search_time.seconds();
  // The solution holds vertex numbers, which `registers` turns into ids: {0, 2} over registers 5,
  // 9, 14 gives {5, 14}.
  for (int v : s.fvs.solution) s.chosen.insert(s.graph.registers[static_cast<std::size_t>(v)]);
}

}  // namespace

tfewest_scan fewest_scan(const tuua& u, bool keep_self_loops, double time_limit) {
  tfewest_scan s;
  const tstopwatch graph_time;
  s.graph = register_graph(u);
  s.graph_seconds = graph_time.seconds();
  search(s, keep_self_loops, time_limit);
  return s;
}

std::string scan_answer(const tfewest_scan& s) {
  std::string a = std::to_string(s.fvs.solution.size()) + " of " + std::to_string(s.graph.registers.size());
  if (s.fvs.optimal()) return a + " (optimal)";
  return a + " (best found, at least " + std::to_string(s.fvs.lower) + ")";
}

std::string scan_headline(const tfewest_scan& s) { return "scan registers: " + scan_answer(s); }

int register_width(const tuua& u, tid r) {
  int width = 0;
  const auto ports = u.PSI.find(r);
  if (ports == u.PSI.end()) return 0;
  for (tid q : ports->second) {
    if (!u.OUTP.contains(q)) continue;
    // The maximum, not the sum: outputs of widths 8 and 1 count as 8. An output without a recorded
    // width adds nothing.
    if (const auto w = u.WIDTH.find(q); w != u.WIDTH.end()) width = std::max(width, w->second);
  }
  return width;
}

std::size_t flip_flops(const tuua& u, const telset& registers) {
  std::size_t n = 0;
  for (tid r : registers) n += static_cast<std::size_t>(register_width(u, r));
  return n;
}

std::string flip_flops_line(const tuua& u, const tfewest_scan& s) {
  const telset all(s.graph.registers.begin(), s.graph.registers.end());
  return "flip-flops: " + std::to_string(flip_flops(u, s.chosen)) + " of " + std::to_string(flip_flops(u, all));
}

bool breaks_every_cycle(const tregister_graph& g, const telset& chosen) {
  // Chosen ids that are no vertex of the graph have no effect.
  std::vector<bool> removed(g.registers.size());
  for (std::size_t i = 0; i < g.registers.size(); ++i) removed[i] = chosen.contains(g.registers[i]);
  return acyclic_without(static_cast<int>(g.registers.size()), g.edges, removed, true);
}

tfewest_beside fewest_beside(const tuua& u) {
  tfewest_beside b;
  b.registers = u.R.size();
  // Checked before the graph is built, to save that cost; the edge count is known only afterwards.
  // Both limits are inclusive: 2000 registers pass, 2001 do not. On either early return `searched`
  // stays false.
  if (b.registers > kBesideRegisters) return b;
  const tstopwatch graph_time;
  b.scan.graph = register_graph(u);
  b.scan.graph_seconds = graph_time.seconds();
  b.edges = b.scan.graph.edges.size();
  if (b.edges > kBesideEdges) return b;
  search(b.scan, true, kBesideSeconds);
  b.searched = true;
  return b;
}

std::string beside_words(const tuua& u, const tfewest_beside& b) {
  if (b.searched) return scan_answer(b.scan) + ", " + flip_flops_line(u, b.scan);
  // `edges` is still 0 when the register limit stopped the work, so testing the edges first picks
  // the right reason: 2500 registers fall through to the second wording.
  std::string why = b.edges > kBesideEdges
                        ? std::to_string(b.edges) + " edges (above " + std::to_string(kBesideEdges) + ")"
                        : std::to_string(b.registers) + " registers (above " + std::to_string(kBesideRegisters) + ")";
  return "not sought on a register graph of " + why + "; ufm scan finds them";
}
