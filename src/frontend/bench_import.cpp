/*
 * Turns a .bench netlist into database files, with .vhc, .exc and .names files beside them under
 * the same prefix. The design is read whole and parsed into one tnetlist, which is stamped with
 * the file name before the writers use it. A failing step prints an ERROR line to err and returns
 * a code at once; nothing here removes files written by earlier steps.
 */
#include "frontend/bench_import.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/errors.h"
#include "common/safe_output.h"
#include "common/timing.h"
#include "frontend/bench_reader.h"
#include "frontend/netlist_db.h"
#include "frontend/netlist_names.h"
#include "frontend/port_groups.h"
#include "import/dbwriter.h"

namespace fs = std::filesystem;

// `summary` may be null; it is filled only once all the writing has succeeded.
terr import_bench(const timport_options& opt, std::ostream& out, std::ostream& err, timport_summary* summary) {
  if (!opt.top.empty() || !opt.cell_library.empty() || !opt.blackboxes.empty()) {
    err << "ERROR: --top, --cells and --blackbox do not apply to a .bench netlist\n";
    return ERR_PARAMS;
  }
  if (opt.prefix.empty()) {
    err << "ERROR: no output PREFIX\n";
    return ERR_PARAMS;
  }
  const tstopwatch import_time;
  std::ifstream f(opt.design, std::ios::binary);
  std::ostringstream text;
  std::error_code ec;
  // The regular-file test turns away directories, and `ec` keeps it from throwing. An empty file
  // also ends here, because inserting a stream buffer that yields no characters sets failbit.
  if (!fs::is_regular_file(opt.design, ec) || !f || !(text << f.rdbuf())) {
    err << "ERROR: cannot read the design " << opt.design << reason_text(unreadable_reason(opt.design)) << "\n";
    return ERR_OPEN;
  }
  tnetlist nl;
  std::string why;
  if (terr e = netlist_from_bench(text.str(), fs::path(opt.design).stem().string(), nl, why); e != ERR_OK) {
    err << "ERROR: " << opt.design << ": " << why << "\n";
    return e;
  }
  const std::string file = fs::path(opt.design).filename().string();
  for (tnlowner& e : nl.elements) e.file = file;
  // A signal with no source line gets no file name either, so it never points at a place in the
  // design.
  for (tnlsignal& s : nl.signals) s.file = s.line > 0 ? file : "";
  // Quiet wins over verbose; with neither set, the notes shrink to a single line with their count.
  if (opt.verbose && !opt.quiet) {
    for (const std::string& note : nl.notes) out << "note: " << note << "\n";
  } else if (!opt.quiet && !nl.notes.empty()) {
    out << "mapped: " << (nl.port_groups ? grouped_ports_text(nl) + ", " : "") << notes_count(nl.notes.size()) << "\n";
  }
  if (terr e = write_netlist_db(nl, opt.prefix, why, 1, import_date()); e != ERR_OK) {
    err << "ERROR: " << why << "\n";
    return e;
  }
  clear_system_error();
  // The || stops at the first failure, so .exc is not tried when .vhc fails, though the message
  // names both.
  if (!write_file_safely(opt.prefix + ".vhc", bench_descriptions(nl)) ||
      !write_file_safely(opt.prefix + ".exc", bench_exceptions())) {
    err << "ERROR: cannot write " << opt.prefix << ".vhc and .exc" << system_reason_with_path() << "\n";
    return ERR_CREATE;
  }
  if (!write_source_names(netlist_source_names(nl), opt.prefix + ".names", why)) {
    err << "ERROR: " << why << "\n";
    return ERR_CREATE;
  }
  timport_summary sum;
  sum.cells = nl.elements.size();
  sum.registers = nl.registers;
  sum.gates = static_cast<std::size_t>(nl.gates);
  sum.records = nl.records.size();
  // Taken after the last write, so the time covers reading, parsing and writing.
  sum.import_seconds = import_time.seconds();
  const tdbfiles files = dbfile_names(opt.prefix);
  out << "circuit " << nl.circuit.name << ": " << sum.cells << " cells (" << sum.registers << " registers), "
      << sum.gates << " gates, " << sum.records << " connection records";
  if (nl.dropped_pairs) out << ", " << nl.dropped_pairs << " gate pairs left out of full records";
  out << "\nwritten: " << files.prv << ", " << files.brn << ", " << files.spj << ", " << files.spi << ", " << opt.prefix
      << ".vhc, " << opt.prefix << ".exc, " << opt.prefix << ".names\n";
  if (summary) *summary = sum;
  // Quiet drops the timing line only; the circuit and written lines above are printed either way.
  if (opt.quiet) return ERR_OK;
  out.setf(std::ios::fixed);
  out.precision(3);
  out << "time: import " << sum.import_seconds << " s\n";
  out.unsetf(std::ios::fixed);
  return ERR_OK;
}
