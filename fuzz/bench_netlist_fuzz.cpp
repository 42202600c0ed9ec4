// The import of a gate-level .bench netlist on any input.  A netlist that is
// accepted is written as a circuit database with the descriptions of its
// gate types, which must import; the register graph of the unit is then
// built and its fewest scan registers found (with a short time limit), and
// the answer must leave no cycle.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/pipeline.h"
#include "frontend/bench_reader.h"
#include "frontend/netlist_db.h"
#include "fuzz_dir.h"
#include "graph/dfvs.h"
#include "graph/register_graph.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  tnetlist nl;
  std::string why;
  if (netlist_from_bench(text, "fz", nl, why) != ERR_OK) {
    fuzz_expect(!why.empty(), "a .bench netlist refused without a reason");
    return 0;
  }
  const std::string prefix = fuzz_dir() + "/bn";
  terr rc = write_netlist_db(nl, prefix, why);
  fuzz_expect(rc == ERR_OK, "an accepted .bench netlist cannot be written: " + why);
  std::ofstream(prefix + ".vhc") << bench_descriptions(nl);
  std::ofstream(prefix + ".exc") << bench_exceptions();

  tanalyse_options opt;
  opt.prefix = prefix;
  opt.output = prefix + ".ufm";
  opt.stop_after = "import";
  std::ostringstream out, err;
  truua u;
  rc = run_analyse(u, opt, out, err);
  fuzz_expect(rc == ERR_OK,
              "an accepted .bench netlist does not import: code " + std::to_string(rc) + "\n" + err.str());

  const tregister_graph g = register_graph(u);
  tfvs_options fo;
  fo.keep_self_loops = true;
  fo.time_limit = 1;
  // minimum_fvs checks its own answer and throws when it leaves a cycle.
  const tfvs_result r = minimum_fvs(static_cast<int>(g.registers.size()), g.edges, fo);
  fuzz_expect(r.lower <= static_cast<int>(r.solution.size()), "a lower bound above the answer");
  return 0;
}
