/*
 * Finds the fewest flip-flops to scan on the bit graph stored beside a circuit database, and
 * prints them with the sizes and times. The option and the input name are checked first, then the
 * graph is read, searched and reported, each failure returning before the next step. The vertex
 * numbers of the search are indexes into the names read from the file, which ties the answer back
 * to the flip-flops.
 */
#include "commands/bit_scan.h"

#include <filesystem>
#include <iomanip>

#include "commands/stop_signals.h"
#include "common/timing.h"

tfvs_result fewest_bit_scan(const tflip_flop_bits& bits, bool keep_self_loops, double time_limit) {
  tfvs_options opt;
  opt.keep_self_loops = keep_self_loops;
  opt.time_limit = time_limit;
  // The number of names is the number of vertices, so a flip-flop without edges counts too.
  return minimum_fvs(static_cast<int>(bits.names.size()), bits.edges, opt);
}

int run_bit_scan(const std::string& input, const std::string& self_loops, double time_limit, bool quiet,
                 std::ostream& out, std::ostream& err) {
  if (self_loops != "keep" && self_loops != "break") {
    err << "ERROR: --self-loops takes keep or break\n";
    return 1;
  }
  const std::string path = input + ".bits";
  // The length test comes first because size() - 4 would wrap around for a shorter name.
  if (input.size() >= 4 && input.compare(input.size() - 4, 4, ".ufm") == 0) {
    err << "ERROR: --bits answers for a circuit database PREFIX imported from Verilog or a Yosys JSON netlist "
           "(PREFIX.bits beside it), not for a model; scan "
        << input << " without --bits for the answer in registers\n";
    return 1;
  }
  // Must exist before the search starts and until caught() has been asked.
  const tstop_signals signals;
  const tstopwatch load_time;
  tflip_flop_bits bits;
  std::string why;
  switch (read_flip_flop_bits(path, bits, why)) {
    case tbits_read::ok: break;
    case tbits_read::absent:
      err << "ERROR: no " << path
          << ": `ufm import` writes it for a design from Verilog or a Yosys JSON netlist; a .bench import is at "
             "bit level already (every register one flip-flop): scan it without --bits\n";
      return 1;
    case tbits_read::bad: err << "ERROR: " << why << "\n"; return 2;
  }
  const double load_seconds = load_time.seconds();
  const tstopwatch search_time;
  const tfvs_result f = fewest_bit_scan(bits, self_loops == "keep", time_limit);
  const double search_seconds = search_time.seconds();
  // The shell's convention for a run ended by a signal: SIGINT is 2, giving 130. The answer is
  // still printed below, and only the status differs.
  const int stopped = signals.caught() == 0 ? 0 : 128 + signals.caught();
  out << "scan registers: " << f.solution.size() << " of " << bits.names.size();
  if (f.optimal())
    out << " (optimal)\n";
  else
    out << " (best found, at least " << f.lower << ")\n";
  for (int v : f.solution) out << "  " << bits.names[static_cast<std::size_t>(v)] << "\n";
  if (quiet) return stopped;
  out << "bit graph: " << bits.names.size() << " flip-flops, " << bits.edges.size() << " edges, " << bits.self_loops()
      << " self-loops; kernel: " << f.kernel_vertices << " flip-flops, " << f.kernel_edges << " edges, " << f.components
      << " components (largest " << f.largest_component << "), " << f.forced << " forced\n";
  out << std::fixed << std::setprecision(3) << "time: load " << load_seconds << " s, search " << search_seconds
      << " s\n";
  return stopped;
}
