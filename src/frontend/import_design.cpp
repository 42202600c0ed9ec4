#include "frontend/import_design.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/errors.h"
#include "common/safe_output.h"
#include "common/spawn.h"
#include "common/temp_file.h"
#include "common/timing.h"
#include "frontend/bench_import.h"
#include "frontend/cell_check.h"
#include "frontend/flip_flop_bits.h"
#include "frontend/joins.h"
#include "frontend/netlist.h"
#include "frontend/netlist_db.h"
#include "frontend/netlist_names.h"
#include "frontend/port_groups.h"
#include "import/dbwriter.h"
#include "import/descriptions.h"

namespace fs = std::filesystem;

namespace {

std::string lowercase_extension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

// The design files of the import, the first and the further ones.
std::vector<const std::string*> design_files(const timport_options& opt) {
  std::vector<const std::string*> files = {&opt.design};
  for (const std::string& f : opt.more_designs) files.push_back(&f);
  return files;
}

bool read_file(const std::string& path, std::string& text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  text = s.str();
  return !f.bad();
}

// Runs Yosys on the design files: reads them as SystemVerilog, elaborates
// the top, flattens it and writes the JSON netlist to `json_path`.  The
// design files and the output are separate arguments, so no name is ever
// read as a command; Yosys's messages (warnings and errors; -q keeps the log
// quiet) go to `log_path`.
terr run_yosys(const timport_options& opt, const std::string& json_path, const std::string& log_path,
               std::string& why) {
  std::string script = opt.top.empty() ? "hierarchy -auto-top" : "hierarchy -top " + opt.top;
  script += "; proc; opt; memory; opt; flatten; opt_clean";
  std::vector<std::string> args = {opt.yosys, "-q", "-f", "verilog -sv", "-p", script, "-o", json_path};
  for (const std::string* file : design_files(opt)) {
    // A relative name is passed as ./name, so that nothing at its start
    // ("-" of an option, "<<" of a here document) means anything to Yosys.
    args.push_back(!file->empty() && (*file)[0] != '/' ? "./" + *file : *file);
  }
  int spawn_error = 0;
  if (run_program(args, why, log_path, "Yosys", &spawn_error)) return ERR_OK;
  if (spawn_error == ENOENT) why += "; Yosys reads Verilog designs: install it with `apt-get install yosys`";
  return ERR_OPEN;
}

// The modules the netlist uses, defines nowhere and the options do not name
// as black boxes, one error line each; false when there are any.
bool only_known_modules(const tnetlist& nl, const timport_options& opt, std::ostream& err) {
  bool known = true;
  for (const tnlmissing& m : nl.missing_modules) {
    if (std::find(opt.blackboxes.begin(), opt.blackboxes.end(), m.module) != opt.blackboxes.end()) continue;
    err << "ERROR: module " << m.module << " is used but defined nowhere (instance " << m.instance;
    if (m.instances > 1) err << " and " << m.instances - 1 << " more";
    err << " in " << nl.circuit.name << "): give the file that defines it, or --blackbox " << m.module
        << " to keep its cells without transfers\n";
    known = false;
  }
  // A black box that no cell uses: a module the design defines is
  // flattened in as defined, a module it never instantiates has no cells.
  for (const std::string& name : opt.blackboxes) {
    const auto used = [&](const tnlmissing& m) { return m.module == name; };
    if (std::none_of(nl.missing_modules.begin(), nl.missing_modules.end(), used)) {
      err << "warning: --blackbox " << name << " has no effect: no cell of " << nl.circuit.name
          << " is of an undefined module " << name << " (a module the design defines is imported as defined)\n";
    }
  }
  return known;
}

}  // namespace

std::string import_date() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

std::string default_cell_library() {
  // ../share/ufmkit/ beside the executable: the installed layout, which the
  // build tree repeats.
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "share/ufmkit/yosys.vhc";
  return (exe.parent_path().parent_path() / "share" / "ufmkit" / "yosys.vhc").string();
}

std::string notes_count(std::size_t notes) {
  if (notes == 0) return "";
  return std::to_string(notes) + (notes == 1 ? " note" : " notes") + " (listed with --verbose)";
}

bool is_plain_identifier(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '$') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    if (!ok) return false;
  }
  return true;
}

terr import_design(const timport_options& opt, std::ostream& out, std::ostream& err, timport_summary* summary) {
  timport_summary sum;
  for (const std::string* file : design_files(opt)) {
    const std::string ext = lowercase_extension(*file);
    if (ext != ".v" && ext != ".sv" && ext != ".json" && ext != ".bench") {
      err << "ERROR: " << *file << ": not a design file (.v, .sv, a Yosys .json netlist or a .bench netlist)\n";
      return ERR_PARAMS;
    }
    if (!opt.more_designs.empty() && ext != ".v" && ext != ".sv") {
      err << "ERROR: " << *file << ": a .json or .bench netlist is imported alone; only .v and .sv files are "
          << "read together\n";
      return ERR_PARAMS;
    }
  }
  const std::string ext = lowercase_extension(opt.design);
  if (ext == ".bench") {
    // A gate-level netlist is at bit level already: no bits file, and none
    // of an earlier import of the same PREFIX left to be taken for its own.
    terr be = import_bench(opt, out, err, summary);
    std::error_code gone;
    if (be == ERR_OK) fs::remove(opt.prefix + ".bits", gone);
    return be;
  }
  const bool verilog = ext == ".v" || ext == ".sv";
  if (opt.prefix.empty()) {
    err << "ERROR: no output PREFIX\n";
    return ERR_PARAMS;
  }
  if (!opt.top.empty() && !is_plain_identifier(opt.top)) {
    err << "ERROR: top module name " << opt.top << " is not a plain Verilog identifier\n";
    return ERR_PARAMS;
  }
  const std::string vhc = opt.cell_library.empty() ? default_cell_library() : opt.cell_library;
  const std::string exc = fs::path(vhc).replace_extension(".exc").string();
  std::error_code ec;  // a name the system refuses (too long, no access) is no file either
  for (const std::string* file : design_files(opt)) {
    if (!fs::is_regular_file(*file, ec)) {
      err << "ERROR: cannot read the design " << *file << reason_text(unreadable_reason(*file)) << "\n";
      return ERR_OPEN;
    }
  }

  std::string why;
  std::string text;
  if (verilog) {
    ttemp_path tmp;
    if (!tmp.make(ttemp_path::DIRECTORY, "ufm-import", why)) {
      err << "ERROR: " << why << "\n";
      return ERR_CREATE;
    }
    const std::string json_path = tmp.path() + "/netlist.json";
    const std::string log_path = tmp.path() + "/yosys.log";
    if (!opt.quiet) {
      out << "yosys: reading";
      for (const std::string* file : design_files(opt)) out << (file == &opt.design ? " " : ", ") << *file;
      out << "\n" << std::flush;
    }
    const tstopwatch yosys_time;
    terr e = run_yosys(opt, json_path, log_path, why);
    sum.yosys_seconds = yosys_time.seconds();
    std::string log;
    // Quiet, Yosys's warnings go with the rest of the progress; its errors
    // always show.
    if ((e != ERR_OK || !opt.quiet) && read_file(log_path, log) && !log.empty()) {
      err << log;
      if (log.back() != '\n') err << "\n";
    }
    if (e != ERR_OK) {
      err << "ERROR: " << why << "\n";
      return e;
    }
    if (!read_file(json_path, text)) {
      err << "ERROR: Yosys wrote no netlist\n";
      return ERR_OPEN;
    }
  } else if (!read_file(opt.design, text)) {
    err << "ERROR: cannot read the design " << opt.design << reason_text(unreadable_reason(opt.design)) << "\n";
    return ERR_OPEN;
  }

  const tstopwatch import_time;
  tnetlist nl;
  terr e = netlist_from_json(text, opt.top, nl, why);
  if (e != ERR_OK) {
    err << "ERROR: " << opt.design << ": " << why << "\n";
    return e;
  }
  if (!only_known_modules(nl, opt, err)) return ERR_FORMAT;
  if (opt.verbose && !opt.quiet) {
    for (const std::string& note : nl.notes) out << "note: " << note << "\n";
    for (const std::string& line : nl.details) out << "  " << line << "\n";
  }
  if (!opt.quiet) {
    out << "mapped: " << nl.constant_ports << " input ports tied to constants left out, " << nl.joins
        << " joins inserted, " << nl.renamed << " cells named after their signals";
    if (nl.port_groups) out << ", " << grouped_ports_text(nl);
    if (!opt.verbose && !nl.notes.empty()) out << ", " << notes_count(nl.notes.size());
    out << "\n";
  }
  // A cell that does not fit the library would make the database unreadable.
  tvhc library;
  int records = 0;
  if (terr le = read_descriptions(vhc, library, records); le != ERR_OK) {
    err << GetErrStr(le) << " (cell library " << vhc << (le == ERR_OPEN ? "" : ", record " + std::to_string(records))
        << ")\n";
    return le;
  }
  // The joins the library does not describe are described in the copy.
  std::string joins_text;
  for (std::size_t n : nl.join_sizes) {
    if (library.count(join_type(n))) continue;
    joins_text += join_description(n) + "\n";
    library.emplace(join_type(n), join_element(n));
  }
  if (!joins_text.empty()) joins_text = "\n" + joins_text;
  if (std::string misfit = misfit_cell(nl, library); !misfit.empty()) {
    err << "ERROR: " << opt.design << ": " << misfit << " " << vhc << "\n";
    return ERR_FORMAT;
  }
  e = write_netlist_db(nl, opt.prefix, why, 1, import_date());
  if (e != ERR_OK) {
    err << "ERROR: " << why << "\n";
    return e;
  }
  clear_system_error();
  if (!copy_file_safely(vhc, opt.prefix + ".vhc", joins_text) || !copy_file_safely(exc, opt.prefix + ".exc")) {
    err << "ERROR: cannot copy the cell library " << vhc << " and " << exc << " to " << opt.prefix << ".vhc and .exc"
        << system_reason_with_path() << "\n";
    return fs::is_regular_file(vhc, ec) && fs::is_regular_file(exc, ec) ? ERR_CREATE : ERR_OPEN;
  }
  if (!write_source_names(netlist_source_names(nl), opt.prefix + ".names", why)) {
    err << "ERROR: " << why << "\n";
    return ERR_CREATE;
  }
  // The flip-flops bit by bit, for `ufm scan --bits`; a netlist whose bit
  // graph is too large gets none, with a note, and loses an old one.
  tflip_flop_bits bits;
  const std::string bits_path = opt.prefix + ".bits";
  bool with_bits = flip_flop_bits_of_json(text, opt.top, bits, why);
  if (!with_bits) {
    std::error_code gone;
    fs::remove(bits_path, gone);
    if (!opt.quiet) out << "note: no " << bits_path << " (for ufm scan --bits): " << why << "\n";
  } else if (!write_flip_flop_bits(bits, bits_path, why)) {
    err << "ERROR: " << why << "\n";
    return ERR_CREATE;
  }
  sum.import_seconds = import_time.seconds();
  sum.cells = nl.elements.size() - nl.joins;
  sum.joins = nl.joins;
  sum.constant_ports = nl.constant_ports;
  sum.renamed = nl.renamed;
  sum.registers = nl.registers;
  sum.gates = static_cast<std::size_t>(nl.gates);
  sum.records = nl.records.size();

  const tdbfiles files = dbfile_names(opt.prefix);
  out << "circuit " << nl.circuit.name << ": " << sum.cells << " cells (" << sum.registers << " registers), "
      << sum.gates << " gates, " << sum.records << " connection records";
  if (nl.skipped_cells) out << ", " << nl.skipped_cells << " cells without outputs left out";
  if (nl.dropped_pairs) out << ", " << nl.dropped_pairs << " gate pairs left out of full records";
  out << "\nwritten: " << files.prv << ", " << files.brn << ", " << files.spj << ", " << files.spi << ", " << opt.prefix
      << ".vhc, " << opt.prefix << ".exc, " << opt.prefix << ".names" << (with_bits ? ", " + bits_path : "") << "\n";
  if (summary) *summary = sum;
  if (opt.quiet) return ERR_OK;
  out.setf(std::ios::fixed);
  out.precision(3);
  if (verilog)
    out << "time: yosys " << sum.yosys_seconds << " s, ";
  else
    out << "time: ";
  out << "import " << sum.import_seconds << " s\n";
  out.unsetf(std::ios::fixed);
  return ERR_OK;
}
