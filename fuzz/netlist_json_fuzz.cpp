// The import of a Yosys JSON netlist on any input.  A netlist that is
// accepted, with cells that fit the project's cell library, is written as a
// circuit database, which must then import with that library.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "commands/pipeline.h"
#include "frontend/cell_check.h"
#include "frontend/netlist.h"
#include "frontend/netlist_db.h"
#include "fuzz_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  tnetlist nl;
  std::string why;
  if (netlist_from_json(text, "", nl, why) != ERR_OK) {
    fuzz_expect(!why.empty(), "a netlist refused without a reason");
    return 0;
  }
  // The import refuses a netlist whose cells do not fit the library.
  static const tvhc library = [] {
    truua u;
    int records = 0;
    fuzz_expect(u.parsevhc(UFM_SOURCE_DIR "/cells/yosys.vhc", records) == ERR_OK, "the cell library does not parse");
    return u.vhc;
  }();
  if (!misfit_cell(nl, library).empty()) return 0;

  std::string prefix = fuzz_dir() + "/nl";
  terr rc = write_netlist_db(nl, prefix, why);
  fuzz_expect(rc == ERR_OK, "an accepted netlist cannot be written: " + why);

  tanalyse_options opt;
  opt.prefix = prefix;
  opt.output = prefix + ".ufm";
  opt.elements = UFM_SOURCE_DIR "/cells/yosys.vhc";
  opt.exceptions = UFM_SOURCE_DIR "/cells/yosys.exc";
  opt.stop_after = "import";
  std::ostringstream out, err;
  truua u;
  rc = run_analyse(u, opt, out, err);
  fuzz_expect(rc == ERR_OK, "an accepted netlist does not import: code " + std::to_string(rc) + "\n" + err.str());
  return 0;
}
