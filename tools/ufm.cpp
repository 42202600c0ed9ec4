// ufm: the analysis of units from their circuit databases.
//
//   ufm import DESIGN -o PREFIX [--top NAME] [--cells FILE]
//   ufm analyse PREFIX -o OUT.ufm [--elements FILE] [--exceptions FILE] [--stop-after STAGE]
//               [--memory-limit MIB] [--threads N] [--scan score|fewest]
//
// analyse: progress and the summary on standard output; warnings (transfer
// conditions left out of the model file) and errors on standard error.
//   ufm check MODEL.ufm
//   ufm stats MODEL.ufm
//   ufm dot MODEL.ufm [-o FILE] [--svg] [--registers]
//   ufm report MODEL.ufm [-o REPORT.html]
//   ufm cut MODEL.ufm [-o OUT] [--seed N] [--fewest] [--time-limit SECONDS]
//   ufm scan INPUT [--self-loops keep|break] [--time-limit SECONDS]
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <new>
#include <stdexcept>

#include "analysis/check_report.h"
#include "analysis/fewest_scan.h"
#include "analysis/model_views.h"
#include "analysis/pipeline.h"
#include "common/memory_limit.h"
#include "common/thread_budget.h"
#include "common/timing.h"
#include "cut/cut_run.h"
#include "frontend/import_design.h"
#include "graph/register_graph.h"
#include "report/register_picture.h"
#include "report/report.h"

namespace {
truua uua;  // the model of the run
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"ufm - RTL test analysis of units from their circuit databases", "ufm"};
  app.set_version_flag("--version", std::string("ufm, version: 0.4.1.196"));
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 success; 1 wrong command line; 2 a file cannot be read or written (the error text "
      "follows on standard error); 3 (check) the model fails a check; 4 not enough memory (the step that "
      "stopped and what it needed follow on standard error).");

  tanalyse_options opt;
  CLI::App* analyse =
      app.add_subcommand("analyse", "Build the model of a unit from its circuit database, analyse it and write it");
  analyse->add_option("PREFIX", opt.prefix, "Circuit database PREFIX.prv, .brn, .spj and .spi")->required();
  analyse->add_option("-o,--output", opt.output, "Model file to write (.ufm)")->required();
  analyse->add_option("--elements", opt.elements, "Element description file (default PREFIX.vhc)");
  analyse->add_option("--exceptions", opt.exceptions, "Exception list file (default PREFIX.exc)");
  analyse
      ->add_option("--stop-after", opt.stop_after,
                   "Last stage to run before the model is written: import, paths (transparency paths), access "
                   "(register access), test-registers or scan (scan registers)")
      ->check(CLI::IsMember(analyse_stages()));
  analyse
      ->add_option("--scan", opt.scan,
                   "Scan choice: score (greedy, by the registers each one serves; the default) or fewest (the "
                   "fewest registers that leave no register feeding back to itself through others)")
      ->check(CLI::IsMember({"score", "fewest"}));
  unsigned threads = 0;
  analyse->add_option("--threads", threads,
                      "Threads the analysis keeps busy at once (default 0: as many as the machine has cores); "
                      "the model is the same whatever the number");
  std::uint64_t memory_mib = 0;
  analyse->add_option("--memory-limit", memory_mib,
                      "Memory the analysis may take, in MiB (default: the memory available when the run "
                      "starts, or the control group's limit where lower); a step that would take more stops "
                      "with an error");

  timport_options imp;
  CLI::App* import = app.add_subcommand(
      "import",
      "Import a Verilog design (through Yosys), a Yosys JSON netlist or a .bench gate-level netlist into a "
      "circuit database");
  import->add_option("DESIGN", imp.design, "Design: .v, .sv, a Yosys .json netlist or a .bench netlist")->required();
  import->add_option("-o,--output", imp.prefix, "Database PREFIX: writes PREFIX.prv, .brn, .spj, .spi, .vhc, .exc")
      ->required();
  import->add_option("--top", imp.top, "Top module (default: the one Yosys finds or the netlist marks)");
  import->add_option("--cells", imp.cell_library, "Cell library .vhc, its .exc beside it (default: the shipped one)");
  import->add_flag("-v,--verbose", imp.verbose,
                   "Name every input port left out, every join inserted and every cell named after its signal");

  std::string model;
  CLI::App* check = app.add_subcommand("check", "Check a model file and report the results");
  check->add_option("MODEL", model, "Model file (.ufm)")->required();

  std::string stats_model;
  CLI::App* stats = app.add_subcommand("stats", "Print the counts of a model file");
  stats->add_option("MODEL", stats_model, "Model file (.ufm)")->required();

  std::string dot_model, dot_output;
  bool svg = false;
  CLI::App* dot = app.add_subcommand("dot", "Draw a model file at element level as a Graphviz graph");
  dot->add_option("MODEL", dot_model, "Model file (.ufm)")->required();
  dot->add_option("-o,--output", dot_output, "File to write (default: standard output)");
  dot->add_flag("--svg", svg, "Render the picture as SVG with Graphviz's dot");
  bool registers_only = false;
  dot->add_flag("--registers", registers_only,
                "Draw the register graph: one node per register, an arrow where data passes from one register to "
                "another through logic");

  std::string report_model, report_output;
  CLI::App* report = app.add_subcommand("report", "Write the testability report of a model file as one HTML page");
  report->add_option("MODEL", report_model, "Model file (.ufm)")->required();
  report->add_option("-o,--output", report_output, "Page to write (default: the model's name with .html)");

  std::string scan_input, self_loops = "keep";
  double scan_seconds = 0;
  CLI::App* scan = app.add_subcommand(
      "scan", "Choose the fewest registers to scan so that no register feeds back to itself through others");
  scan->add_option("INPUT", scan_input, "A model file (.ufm) or a circuit database PREFIX")->required();
  scan->add_option("--self-loops", self_loops,
                   "keep: a register whose only cycle runs through itself may stay unscanned (default); "
                   "break: it may not")
      ->check(CLI::IsMember({"keep", "break"}));
  scan->add_option("--time-limit", scan_seconds,
                   "Seconds for the search; when they run out the best choice found and a lower bound are given")
      ->check(CLI::NonNegativeNumber);

  tcut_options cut_opt;
  CLI::App* cut = app.add_subcommand(
      "cut", "Break the register loops of a model as loopcut does, with a seed, or with the fewest registers");
  cut->add_option("MODEL", cut_opt.model, "Model file (.ufm)")->required();
  cut->add_option("-o,--output", cut_opt.output,
                  "Model file to write (default: MODEL cut at its first dot, then _noloop.ufm)");
  cut->add_option("--seed", cut_opt.seed, "Seed of the random choice of the cut connections (default 1)");
  cut->add_flag("--fewest", cut_opt.fewest,
                "Insert the fewest registers that break every loop of the cut list, instead of one per loop");
  cut->add_option("--time-limit", cut_opt.time_limit,
                  "Seconds for the search of --fewest; when they run out the best choice found and a lower bound "
                  "are given")
      ->check(CLI::NonNegativeNumber);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 1;
  }
  if (import->parsed()) {
    terr e = import_design(imp, std::cout, std::cerr);
    return e == ERR_OK ? 0 : e == ERR_PARAMS ? 1 : 2;
  }
  // Yosys, which the import runs, has its own limits; the other commands
  // end with a message when memory runs out, not by the system's hand.
  if (memory_mib > 0) set_memory_limit(memory_mib << 20);
  set_thread_budget(threads);
  guard_address_space();
  try {
    if (stats->parsed()) return run_stats(stats_model, std::cout, std::cerr);
    if (cut->parsed()) {
      ttimeb start = now_timeb();
      std::string last;
      tuua model;
      int rc = cut_run(model, cut_opt, std::cout, last);
      int tds = 0, tdms = 0;
      get_tdelta(start, tds, tdms);
      std::cout << "Analysis finished @ ";
      disp_tdelta(std::cout, tds, tdms);
      std::cout << '\n';
      if (!last.empty()) std::cout << last << '\n';
      std::cout << std::flush;
      std::cerr << std::flush;
      // The output is written and closed: the model's memory goes back with
      // the process as a whole rather than node by node.
      std::_Exit(rc == 0 ? 0 : 2);
    }
    if (scan->parsed()) return run_scan(scan_input, self_loops, scan_seconds, std::cout, std::cerr);
    if (dot->parsed()) {
      tdraw draw;
      if (registers_only) draw = [](const tuua& u, std::ostream& o) { write_register_dot(u, register_graph(u), o); };
      return run_dot(dot_model, dot_output, svg, std::cout, std::cerr, draw);
    }
    if (report->parsed()) return run_report(report_model, report_output, std::cout, std::cerr);
    if (analyse->parsed()) {
      terr e = run_analyse(uua, opt, std::cout, std::cerr);
      return e == ERR_OK ? 0 : e == ERR_LIMIT ? 4 : 2;
    }
    return run_check(model, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cout << std::flush;
    std::cerr << kNoMemory << " (limit " << size_text(memory_limit()) << ")\n";
    return 4;
  } catch (const std::logic_error& e) {
    // A result that failed its own check (the fewest-register solvers
    // verify every answer): say so rather than print a wrong answer.
    std::cout << std::flush;
    std::cerr << "ERROR: internal check failed: " << e.what() << "\n";
    return 2;
  }
}
