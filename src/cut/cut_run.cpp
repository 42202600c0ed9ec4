/*
 * Loads a model, collects its register and virtual loops in one list, cuts them and writes the
 * result. Without fewest, rand() supplies the cutting's choices; with it, fewest_cuts() first
 * picks the connections and the cutting gets one loop for each. Both branches write the model
 * while the pending cutting still holds the paths, and drop it afterwards.
 */
#include "cut/cut_run.h"

#include <cstdlib>

#include "cut/fewest_cuts.h"
#include "loops/cutting.h"
#include "loops/scans.h"

int cut_run(tuua& uua, const tcut_options& opt, std::ostream& out, std::string& last) {
  out << "Loading unit (" << opt.model << ")...";
  terr e = uua.LoadFormalUUA(opt.model, out);
  if (e != ERR_OK) {
    out << GetErrStr(e) << "\n\n";
    return 2;
  }
  out << "Done\n";
  tro loopscut;
  scan_register_loops(uua, loopscut, out);
  scan_virtual_loops(uua, loopscut, out);
  const std::string name = opt.output.empty() ? output_name(opt.model) : opt.output;
  if (!opt.fewest) {
    std::srand(opt.seed);
    tcutting pending = cut_loops_pending(
        uua, loopscut, [] { return static_cast<unsigned>(std::rand()); }, out);
    int rc = write_model_file(uua, name, out, pending.paths());
    pending.drop();
    return rc;
  }
  tfewest_cuts cuts = fewest_cuts(uua, loopscut, tdeadline::after(opt.time_limit));
  // One two-port loop per chosen connection: the cutting takes its only pair.
  tro chosen;
  for (const tpair& c : cuts.chosen) chosen.insert({c, tsequence{c.f, c.s}});
  // The registers inserted are counted by how much E grows during the cutting.
  const std::size_t before = uua.E.size();
  // Written with the paths as the cuts left them, as above.
  tcutting pending = cut_loops_pending(
      uua, chosen, [] { return 0u; }, out);
  const std::size_t inserted = uua.E.size() - before;
  int rc = write_model_file(uua, name, out, pending.paths());
  pending.drop();
  if (rc != 0) return rc;
  if (cuts.uncuttable) out << "loops without a connection to cut: " << cuts.uncuttable << "\n";
  last = "registers inserted: " + std::to_string(inserted);
  // With 3 connections chosen, 3 registers inserted and optimal() true, the line reads "registers
  // inserted: 3 (optimal)"; a differing count gets the lower bound instead.
  if (cuts.optimal() && inserted == cuts.chosen.size())
    last += " (optimal)";
  else
    last += " (best found, at least " + std::to_string(cuts.lower) + ")";
  return 0;
}
