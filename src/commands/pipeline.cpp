/*
 * Runs the analysis as a fixed sequence of stages over one model object, each stage working on the
 * fields that the earlier ones filled, then writes the model file, carries the source names along
 * and prints a summary. A stage reports through a step object, which opens a progress line and
 * ends it with figures or with an error, and its code decides whether the run goes on. In a shared
 * run the processes import separately, agree on the outcome and search paths together; after that
 * only process 0 continues. The position of a stage in the table also decides which parts of the
 * summary are printed.
 */
#include "commands/pipeline.h"

#include <algorithm>
#include <new>

#include "analysis/check_report.h"
#include "analysis/testability_figures.h"
#include "commands/command.h"
#include "commands/fewest_scan.h"
#include "commands/model_input.h"
#include "common/memory_limit.h"
#include "import/dbwriter.h"
#include "shard/shard_session.h"
#include "shard/sharded_paths.h"

namespace {

// The step in progress: its line on `out`, and on failure the error text
// with what failed on `err`.
class tstep {
 public:
  // The flush shows the line while the work is still running. Clearing the system error keeps the
  // reason left by an earlier step out of this step's error text.
  tstep(std::ostream& out, std::ostream& err, const std::string& doing) : out_(out), err_(err) {
    out_ << doing << "... " << std::flush;
    clear_system_error();
  }
  tstep(std::ostream& out, std::ostream& err, const std::string& doing, const std::string& arg)
      : tstep(out, err, doing + " (" + arg + ")") {}
  // `name_file`: `what` names several files, and the reason names the
  // one that failed.
  terr fail(terr e, const std::string& what, bool name_file = false) {
    // Completes the open progress line before the error is written, and hands the code back so
    // that a stage can fail with a single return statement.
    out_ << "failed\n";
    err_ << error_text(e, what, name_file) << "\n";
    return e;
  }
  // Leaves the line open: the caller appends its figures and must end it with a newline.
  std::ostream& done() { return out_ << "Done"; }

 private:
  std::ostream& out_;
  std::ostream& err_;
};

// An empty name means the file beside the prefix: prefix "cpu" with ".vhc" gives "cpu.vhc".
std::string or_default(const std::string& name, const std::string& prefix, const char* ext) {
  return name.empty() ? prefix + ext : name;
}

// What a model file cannot hold: the first element, port, net, wire or
// transfer that uses a number of 0 or below, as "element 0" and the like, or
// the first port of width 0 or below; empty when there is none.
std::string unwritable_number(const tuua& u) {
  // The sets are ordered, so the first member is the smallest and the only one to test: {-2, 0, 5}
  // gives "element -2".
  auto first = [](const auto& set, const char* what) -> std::string {
    if (!set.empty() && *set.begin() <= 0) return std::string(what) + " " + std::to_string(*set.begin());
    return "";
  };
  // The order of the checks decides which number is reported when several are unusable.
  for (std::string s :
       {first(u.E, "element"), first(u.PI, "unit input"), first(u.PO, "unit output"), first(u.P, "element port")}) {
    if (!s.empty()) return s;
  }
  // The port sets inside V and PSI are tested one by one, since a positive net or element can
  // still list a port of 0 or below.
  for (const auto& [node, ports] : u.V) {
    if (node <= 0) return "net " + std::to_string(node);
    if (std::string s = first(ports, "port"); !s.empty()) return s;
  }
  for (const auto& [element, ports] : u.PSI) {
    if (element <= 0) return "element " + std::to_string(element);
    if (std::string s = first(ports, "port"); !s.empty()) return s;
  }
  for (const tpairset* wires : {&u.C, &u.M}) {
    // Every pair is tested at both ends, because order by the first number says nothing about the
    // second: 5 - 0 comes after 3 - 4.
    for (const tpair& p : *wires) {
      if (p.f <= 0 || p.s <= 0) {
        return std::string(wires == &u.C ? "wire" : "transfer") + " " + std::to_string(p.f) + " - " +
               std::to_string(p.s);
      }
    }
  }
  // Widths follow no order, so each entry is looked at; a bad port number is reported before a bad
  // width.
  for (const auto& [port, width] : u.WIDTH) {
    if (port <= 0) return "port " + std::to_string(port);
    if (width <= 0) return "port " + std::to_string(port) + " of width " + std::to_string(width);
  }
  // GN is ordered by port, so its first key is the smallest.
  if (!u.GN.empty() && u.GN.begin()->first <= 0) return "port " + std::to_string(u.GN.begin()->first);
  return "";
}

// A model file gives the model whole, transfer conditions included.
terr import_model(truua& uua, const tanalyse_options& opt, std::ostream& out, std::ostream& err) {
  // In model mode opt.prefix holds the name of the model file itself, not a database prefix.
  tstep step(out, err, "Reading model", opt.prefix);
  std::string problem, dropped;
  if (terr e = read_model_input(uua, opt.prefix, problem, dropped); e != ERR_OK) {
    // `problem` is filled only for an inconsistent model; for the reader's own errors the text
    // ends at the file name.
    return step.fail(e, "model " + opt.prefix + (problem.empty() ? "" : ": " + problem));
  }
  step.done() << ", unit: " << uua.name << ", elements: " << uua.E.size() << ", registers: " << uua.R.size()
              << ", element ports: " << uua.P.size() << ", transfers: " << uua.M.size()
              << ", transfer conditions: " << uua.MI.size()
              << ", dropped of an earlier analysis: " << (dropped.empty() ? "none" : dropped) << '\n';
  // Such transfers do not stop the import; they are only counted, and quiet mode drops the
  // warning.
  if (std::size_t n = transfers_without_conditions(uua); n != 0 && !opt.quiet) {
    err << "warning: " << n << (n == 1 ? " transfer of M in " : " transfers of M in ") << opt.prefix
        << (n == 1 ? " has no conditions in MI and counts" : " have no conditions in MI and count")
        << " as unclocked (the analysis of a database leaves out of the file the conditions that name ports the "
           "elements lack)\n";
  }
  return ERR_OK;
}

// The import ends with the transfer conditions, which need nothing but the
// built model and its descriptions.
terr stage_import(truua& uua, const tanalyse_options& opt, std::ostream& out, std::ostream& err) {
  // A model file replaces all the steps below: descriptions, exceptions, database and the entering
  // of conditions.
  if (opt.model) return import_model(uua, opt, out, err);
  std::string elements = or_default(opt.elements, opt.prefix, ".vhc");
  {
    tstep step(out, err, "Reading element descriptions", elements);
    int fels = 0;
    if (terr e = uua.parsevhc(elements, fels); e != ERR_OK) {
      // When the file could not be opened there is no record to point to, so only the name is
      // given.
      std::string where = e == ERR_OPEN ? "" : ", record " + std::to_string(fels);
      return step.fail(e, "element descriptions " + elements + where);
    }
    step.done() << ", records: " << fels << ", types: " << uua.vhc.size() << '\n';
  }
  std::string exceptions = or_default(opt.exceptions, opt.prefix, ".exc");
  {
    tstep step(out, err, "Reading exception list", exceptions);
    if (terr e = uua.parseexc(exceptions); e != ERR_OK) return step.fail(e, "exception list " + exceptions);
    step.done() << ", names: " << uua.exc.size() << '\n';
  }
  tdbfiles db = dbfile_names(opt.prefix);
  {
    tstep step(out, err, "Loading circuit database", opt.prefix);
    int nprv = 0, nbrn = 0;
    if (terr e = uua.LoadUUA(db.prv, db.brn, db.spj, db.spi, nprv, nbrn); e != ERR_OK) {
      // With no element record read the counts would say nothing and are left out.
      std::string read = nprv == 0 ? ""
                                   : "; read before the failure: element records: " + std::to_string(nprv) +
                                         ", gate records: " + std::to_string(nbrn);
      // A format error names its file and record itself.
      if (e == ERR_FORMAT && !format_place().empty()) return step.fail(e, "circuit database " + opt.prefix);
      // Four files are named here, so the last argument asks for the reason to say which of them
      // failed.
      return step.fail(e, "circuit database " + db.prv + ", " + db.brn + ", " + db.spj + ", " + db.spi + read, true);
    }
    // Checked right after loading, so that numbers a model file cannot hold end the run before the
    // path search and not at the writing.
    if (std::string n = unwritable_number(uua); !n.empty()) {
      return step.fail(ERR_FORMAT, "circuit database " + opt.prefix + ": " + n +
                                       "; a model numbers everything and counts widths from 1");
    }
    step.done() << ", circuit: " << uua.name << ", database: " << uua.fid << " of " << uua.fdate
                << ", element records: " << nprv << ", gate records: " << nbrn << '\n';
  }
  tstep step(out, err, "Entering transfer conditions");
  uua.makeMI();
  std::size_t unmatched = 0;
  // Entries that name a missing port stay in MI during the analysis; write_model uses the same
  // test to leave them out of the file.
  for (const auto& entry : uua.MI) unmatched += holds_unmatched(entry);
  step.done() << ", entries: " << uua.MI.size() << ", naming a missing port: " << unmatched << '\n';
  return ERR_OK;
}

// With more than one process the search is handed to find_paths_sharded, and the paths may then
// stay with the processes that found them. The writing reaches those through held_paths, so they
// must not be released before it.
terr stage_paths(truua& uua, const tanalyse_options&, std::ostream& out, std::ostream& err) {
  tstep step(out, err, "Finding transparency paths");
  // The progress display, on the same line.
  if (shard_size() > 1) {
    uua.findI(out, find_paths_sharded);
  } else {
    uua.findI(out);
  }
  step.done() << ", non-inverting pairs: " << uua.I.size() << ", inverting pairs: " << uua.II.size()
              << ", paths: " << uua.path_count() << '\n';
  return ERR_OK;
}

// The registers collected here in ATDR and ATRV are the ones that the scan stage later tries to
// serve with test registers.
terr stage_access(truua& uua, const tanalyse_options&, std::ostream& out, std::ostream& err) {
  tstep step(out, err, "Finding register access");
  uua.findTDR();
  uua.findTRV();
  step.done() << ", element inputs fed by registers: " << uua.TDR.size()
              << ", element outputs read by registers: " << uua.TRV.size() << ", registers feeding: " << uua.ATDR.size()
              << ", registers reading: " << uua.ATRV.size() << '\n';
  return ERR_OK;
}

// Gives TIR and TOR, from which the scan stage builds its classes.
terr stage_test_registers(truua& uua, const tanalyse_options&, std::ostream& out, std::ostream& err) {
  tstep step(out, err, "Finding test registers");
  uua.findTIR();
  uua.findTOR();
  step.done() << ", test input registers: " << uua.ATIR.size() << ", test output registers: " << uua.ATOR.size()
              << '\n';
  return ERR_OK;
}

// Needs the results of both the access and the test-registers stage.
terr stage_scan(truua& uua, const tanalyse_options& opt, std::ostream& out, std::ostream& err) {
  {
    tstep step(out, err, "Classifying test registers");
    uua.makeCTR();
    uua.makeOBS();
    // One routine serves both directions: the registers feeding logic are matched with the
    // controllable ones through TIR, and those reading it with the observable ones through TOR.
    // CTR and OBS must therefore be made before these calls.
    uua.makeCTDR(uua.ATDR, uua.TIR, uua.CTR, uua.CTDR);
    uua.makeCTDR(uua.ATRV, uua.TOR, uua.OBS, uua.OTRV);
    step.done() << ", controllable: " << uua.CTR.size() << " of " << uua.ATIR.size()
                << ", observable: " << uua.OBS.size() << " of " << uua.ATOR.size()
                << ", feeding registers served: " << uua.CTDR.size() << " of " << uua.ATDR.size()
                << ", reading registers served: " << uua.OTRV.size() << " of " << uua.ATRV.size() << '\n';
  }
  // Only the word "fewest" selects the search; any other value gets the choice by scores in
  // makeSCAN. Both ways leave their answer in SCAN.
  if (opt.scan == "fewest") {
    tstep step(out, err, "Choosing the fewest scan registers");
    tfewest_scan s = fewest_scan(uua, true, 0);
    uua.SCAN = s.chosen;
    step.done() << ", " << scan_headline(s) << ", " << flip_flops_line(uua, s) << '\n';
    return ERR_OK;
  }
  tstep step(out, err, "Choosing scan registers");
  uua.makeSCAN();
  step.done() << ", scan registers: " << uua.SCAN.size() << '\n';
  return ERR_OK;
}

using tstage_run = terr (*)(truua&, const tanalyse_options&, std::ostream&, std::ostream&);

// One entry of the stage table; the name is what `stop_after` is compared with.
struct tstage {
  std::string name;
  tstage_run run;
};

// The order here is the order of running. run_analyse also looks for "import" and "paths" by name,
// and print_summary for "paths", "access" and "scan", so a renamed stage must be changed there
// too.
const std::vector<tstage>& stages() {
  static const std::vector<tstage> all = {
      {"import", stage_import}, {"paths", stage_paths},
      {"access", stage_access}, {"test-registers", stage_test_registers},
      {"scan", stage_scan},
  };
  return all;
}

}  // namespace

// Derived from the stage table, so that names and indices cannot drift apart from what is run.
const std::vector<std::string>& analyse_stages() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const tstage& s : stages()) v.push_back(s.name);
    return v;
  }();
  return names;
}

// Gives each process the worst status of all, so that they take the same branch afterwards. Only a
// process that succeeded itself reports the other's failure, since the failed one has its own
// error: statuses 0, 5, 0 make processes 0 and 2 name process 1, and all three return 5.
int agree_on(int status, const char* where, std::ostream& err) {
  if (shard_size() == 1) return status;
  const tshard_status worst = worst_status(status);
  if (status == 0 && worst.status != 0) {
    err << "ERROR: process " << worst.rank << " of " << shard_size() << " failed " << where << " (status "
        << worst.status << "); it shows no messages in a shared run: run the command alone on its machine to see "
        << "why\n";
  }
  return worst.status;
}

// Returns ERR_OK or the code of the first step that failed; nothing after that step is done. An
// unknown `stop_after` is refused before any stage runs.
terr run_analyse(truua& uua, const tanalyse_options& opt, std::ostream& result, std::ostream& err) {
  // Quiet, the progress goes nowhere and the summary to `result`.
  std::ostream& out = opt.quiet ? discard_stream() : result;
  // The paths that a shared search leaves with the processes that found
  // them are let go however the run ends.
  struct trelease {
    // Declaring the copy constructor, even as deleted, suppresses the implicit default one, so it
    // is asked for here.
    trelease() = default;
    trelease(const trelease&) = delete;
    trelease& operator=(const trelease&) = delete;
    ~trelease() {
      // An exception that left a destructor would end the program.
      try {
        release_held_paths();
      } catch (...) {
        // A run that already failed: its own error is the one to report.
      }
    }
  } const release;
  const auto& all = stages();
  // `last` is one past the final stage to run: stopping after "access", index 2, makes it 3, so
  // stages 0 to 2 run.
  auto last = all.end();
  if (!opt.stop_after.empty()) {
    last = std::find_if(all.begin(), all.end(), [&](const tstage& s) { return s.name == opt.stop_after; });
    if (last == all.end()) {
      err << GetErrStr(ERR_PARAMS) << " (no stage " << opt.stop_after << ")\n";
      return ERR_PARAMS;
    }
    ++last;
  }
  for (auto s = all.begin(); s != last; ++s) {
    // A stage that runs out of memory ends the run with the stage's line
    // marked as failed; the model is not written.
    terr e = ERR_OK;
    try {
      e = s->run(uua, opt, out, err);
    } catch (const tlimit_error& x) {
      // The stage's step object is gone once the exception arrives here, so its open line is ended
      // directly.
      out << "failed\n";
      err << kNoMemory << " (" << x.what() << "; the limit is set with --memory-limit)\n";
      e = ERR_LIMIT;
    } catch (const std::bad_alloc&) {
      out << "failed\n";
      err << kNoMemory << " (stage " << s->name << ", limit " << size_text(memory_limit()) << ")\n";
      e = ERR_LIMIT;
    }
    // The processes of a shared run read the inputs each on its own, and
    // go on to the path search together or not at all.
    if (s->name == "import") e = agree_on(e, "in stage import", err);
    // The import status is agreed on before this return, so a process whose own import failed
    // still takes part and the others leave with it.
    if (e != ERR_OK) return e;
    // The other processes of a shared run have done their part.
    if (shard_rank() != 0 && s->name == "paths") break;
  }
  // Reached by the other processes after the path search, or after the import when the run stops
  // there; only process 0 writes files and the summary.
  if (shard_rank() != 0) return ERR_OK;
  {
    tstep step(out, err, "Writing model", opt.output);
    std::size_t left_out = 0;
    std::ostream& warnings = opt.quiet ? discard_stream() : err;
    const terr e = write_model(uua, opt.output, warnings, left_out, opt.verbose, held_paths());
    // The held paths are needed no longer than the writing, whether it succeeded or not. `release`
    // calls this again at the end, so the function has to bear repeated calls.
    release_held_paths();
    if (e != ERR_OK) return step.fail(e, "model " + opt.output);
    step.done();
    // Follows "Done" on the same line, which is why the step ends without a newline above.
    if (left_out != 0) out << ", transfer conditions left out: " << left_out;
    out << '\n';
  }
  // The names of the database go with the model (OUT.names); they are
  // only read, for the summary, when they are readable.
  tsource_names names;
  const std::string names_in = names_file_for(opt.prefix);
  std::string why;
  const tnames_read got = read_source_names(names_in, names, why);
  if (got == tnames_read::bad && !opt.quiet) err << "WARNING: " << why << "; the model's names are shown instead\n";
  // Only names that were read get a progress line. In the other cases carry_source_names is still
  // called, and its failure still ends the run, although the model is already written.
  if (got == tnames_read::ok) {
    tstep step(out, err, "Writing names", names_file_for(opt.output));
    if (!carry_source_names(names_in, names_file_for(opt.output), why)) {
      out << "failed\n";
      err << "ERROR: " << why << "\n";
      return ERR_CREATE;
    }
    step.done() << '\n';
  } else if (!carry_source_names(names_in, names_file_for(opt.output), why, false)) {
    err << "ERROR: " << why << "\n";
    return ERR_CREATE;
  }
  // Turns the end position back into the index of the last stage run: 5 for a full run becomes 4.
  // At least one stage is always included, so the subtraction cannot wrap.
  print_summary(uua, static_cast<std::size_t>(last - all.begin()) - 1, result, names, opt.scan);
  return ERR_OK;
}

namespace {

// What the scan registers are, and the other answer beside them.  With
// --scan fewest they are that answer already, found without a time limit.
void print_scan_answers(const truua& uua, const std::string& scan, std::ostream& out) {
  const std::size_t all = flip_flops(uua, uua.R);
  if (scan == "fewest") {
    out << "    fewest that break every feedback cycle (--scan fewest, the answer of ufm scan): " << uua.SCAN.size()
        << " of " << uua.R.size() << " (optimal), flip-flops: " << flip_flops(uua, uua.SCAN) << " of " << all << '\n';
    return;
  }
  // SCAN holds the choice by scores here, so the smallest set is worked out separately for
  // comparison and the model keeps its own.
  const tfewest_beside fewest = fewest_beside(uua);
  out << "    by scores (controllable test registers load the registers feeding logic, observable ones read those "
         "reading it): flip-flops: "
      << flip_flops(uua, uua.SCAN) << " of " << all;
  // The verdict on the cycles uses the graph built by that search, so without a search none is
  // given.
  if (fewest.searched) {
    out << (breaks_every_cycle(fewest.scan.graph, uua.SCAN) ? "; every feedback cycle broken"
                                                            : "; feedback cycles left");
  }
  out << '\n';
  out << "    fewest that break every feedback cycle (ufm scan): " << beside_words(uua, fewest) << '\n';
}

// A name that is not in the table gives the number of stages, which no valid `last` reaches, so
// its part of the summary would stay out.
std::size_t stage_index(const char* name) {
  const auto& names = analyse_stages();
  return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

}  // namespace

// `last` is an index into analyse_stages(); one past the table makes at() throw. The parts add up
// with the stages: for 2, "access", the counts, paths and testability figures appear, but no scan
// registers.
void print_summary(truua& uua, std::size_t last, std::ostream& out, const tsource_names& names,
                   const std::string& scan) {
  out << "Summary of " << uua.name << " after stage " << analyse_stages().at(last) << ":\n";
  out << "  elements: " << uua.E.size() << ", registers: " << uua.R.size() << ", inverting: " << uua.INV.size() << '\n';
  out << "  ports: " << uua.P.size() << " of elements, " << uua.PI.size() << " unit inputs, " << uua.PO.size()
      << " unit outputs\n";
  if (last >= stage_index("paths")) {
    out << "  paths: " << uua.path_count() << ", non-inverting pairs: " << uua.I.size()
        << ", inverting pairs: " << uua.II.size() << '\n';
  }
  if (last >= stage_index("access")) {
    // Testability is shown from the access stage on, so the figures are told whether scan
    // registers have been chosen yet.
    const bool scanned = last >= stage_index("scan");
    print_figures(uua, names, testability_figures(uua, names, true, scanned), out);
    out << "  testable: " << testability_words(uua, names) << '\n';
  }
  if (last >= stage_index("scan")) {
    out << "  scan registers:";
    if (uua.SCAN.empty()) out << " none";
    for (tid r : uua.SCAN) {
      out << ' ' << r;
      // A register without words for it is shown by its number alone, without empty brackets.
      if (const std::string words = element_words(uua, names, r); !words.empty()) out << " (" << words << ")";
    }
    out << '\n';
    print_scan_answers(uua, scan, out);
  }
}
