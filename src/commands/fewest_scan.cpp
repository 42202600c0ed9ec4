/*
 * Loads a unit from a model file or a circuit database, searches for the fewest registers to scan
 * and prints the answer. load_unit brings both kinds of input into the same truua, so run_scan
 * need not know which it was given. The times are taken around the load here and inside the search
 * by fewest_scan.
 */
#include "commands/fewest_scan.h"

#include <iomanip>
#include <sstream>

#include "names/source_names.h"

#include "commands/stop_signals.h"
#include "common/timing.h"
#include "graph/deadline.h"
#include "import/dbwriter.h"
#include "model/zst_file.h"

namespace {

// The length test keeps the subtraction from wrapping, which would make compare throw. For
// "a.ufm.zst" and ".ufm" it compares from position 5, finds ".zst" and answers false, hence the
// separate test for ".ufm.zst" in load_unit.
bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Stops at the first part that fails and returns its error, so u may then be partly filled and
// should not be used.
terr load_unit(const std::string& input, truua& u, std::ostream& err) {
  if (ends_with(input, ".ufm") || ends_with(input, ".ufm.zst") || zst_file(input)) {
    std::ostringstream sink;  // the reader's list of section keys
    // Cleared before reading, so that a system error left by earlier work is not taken for the
    // reason of this one.
    clear_system_error();
    terr e = u.LoadFormalUUA(input, sink);
    if (e != ERR_OK) err << error_text(e, "model " + input) << "\n";
    return e;
  }
  // The record counts are required by the readers' signatures and are not used here.
  int records = 0;
  clear_system_error();
  if (terr e = u.parsevhc(input + ".vhc", records); e != ERR_OK) {
    err << error_text(e, "element descriptions " + input + ".vhc") << "\n";
    return e;
  }
  if (terr e = u.parseexc(input + ".exc"); e != ERR_OK) {
    err << error_text(e, "exception list " + input + ".exc") << "\n";
    return e;
  }
  tdbfiles db = dbfile_names(input);
  int nprv = 0, nbrn = 0;
  if (terr e = u.LoadUUA(db.prv, db.brn, db.spj, db.spi, nprv, nbrn); e != ERR_OK) {
    err << error_text(e, "circuit database " + input, true) << "\n";
    return e;
  }
  u.makeMI();  // the conditions tell a register's clocks from its resets and enables
  return ERR_OK;
}

// Every load failure becomes status 2, whatever its code; load_unit has already printed the text.
int run_scan(const std::string& input, const std::string& self_loops, double time_limit, bool quiet, std::ostream& out,
             std::ostream& err) {
  if (self_loops != "keep" && self_loops != "break") {
    err << "ERROR: --self-loops takes keep or break\n";
    return 1;
  }
  // Declared before the load and alive to the end, since caught() is read after the search.
  const tstop_signals signals;
  const tstopwatch load_time;
  truua u;
  if (load_unit(input, u, err) != ERR_OK) return 2;
  const double load_seconds = load_time.seconds();
  tfewest_scan s = fewest_scan(u, self_loops == "keep", time_limit);
  // Interrupted, the search has given what it has: the usual lines, then the
  // status of the signal.
  const int stopped = signals.caught() == 0 ? 0 : 128 + signals.caught();
  out << scan_headline(s) << "\n" << flip_flops_line(u, s) << "\n";
  // A model's names are beside it (X.names), a database's at PREFIX.names.
  const tsource_names names = load_names_beside(input, err);
  for (tid r : s.chosen) out << "  " << r << " " << element_words(u, names, r) << "\n";
  if (quiet) return stopped;
  const tfvs_result& f = s.fvs;
  out << "register graph: " << s.graph.registers.size() << " registers, " << s.graph.edges.size() << " edges, "
      << s.graph.self_loops() << " self-loops; kernel: " << f.kernel_vertices << " registers, " << f.kernel_edges
      << " edges, " << f.components << " components (largest " << f.largest_component << "), " << f.forced
      << " forced\n";
  out << std::fixed << std::setprecision(3) << "time: load " << load_seconds << " s, graph " << s.graph_seconds
      << " s, search " << s.search_seconds << " s\n";
  return stopped;
}
