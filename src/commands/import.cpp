// ufm import DESIGN... -o PREFIX [--top NAME] [--cells FILE] [--blackbox NAME]... [-v|-q]
#include "commands/commands.h"
#include "frontend/import_design.h"

namespace {

// Collects the design files and mapping options and hands them to import_design, which does the
// import. The files are parsed into designs_ and split in run between the two fields of opt_ that
// hold them, so opt_ is complete only once run has done this.
class timport_command : public tcommand {
 public:
  const char* name() const override { return "import"; }
  const char* help() const override {
    return "Import a Verilog design (through Yosys), a Yosys JSON netlist or a .bench gate-level netlist into a "
           "circuit database";
  }
  void add_options(CLI::App& app) override {
    app.add_option("DESIGN", designs_,
                   "Design: .v and .sv files, read together by one Yosys run; or one Yosys .json netlist or one "
                   ".bench netlist")
        ->required();
    app.add_option("-o,--output", opt_.prefix, "Database PREFIX: writes PREFIX.prv, .brn, .spj, .spi, .vhc, .exc")
        ->required();
    app.add_option("--top", opt_.top, "Top module (default: the one Yosys finds or the netlist marks)");
    app.add_option("--cells", opt_.cell_library, "Cell library .vhc, its .exc beside it (default: the shipped one)");
    // Without allow_extra_args(false) an option bound to a vector would also take the arguments
    // after it: in "--blackbox RAM top.v" it takes RAM alone and leaves top.v to DESIGN.
    app.add_option("--blackbox", opt_.blackboxes,
                   "A module the design uses without defining it, kept as cells of its type without transfers "
                   "(once per module); any other undefined module is an error")
        ->allow_extra_args(false);
    app.add_flag("-v,--verbose", opt_.verbose,
                 "List the notes of the mapping (shortened names, shared signal bits, cells left "
                 "out), every input port left out, every join inserted and every cell named after "
                 "its signal; without it the notes are counted on the mapped: line");
    app.add_flag("-q,--quiet", opt_.quiet,
                 "Print only errors and the result: the circuit: and written: lines (no yosys:, note:, mapped: or "
                 "time: lines, no Yosys warnings); before --verbose");
  }
  // With false, add_command offers no --memory-limit and run_command neither sets a limit nor
  // guards the address space.
  bool guards_memory() const override { return false; }
  int run(std::ostream& out, std::ostream& err) override {
    // DESIGN is required, so front() has an element. For a.v b.v c.v the design is a.v and
    // more_designs holds b.v and c.v; assign replaces what was there.
    opt_.design = designs_.front();
    opt_.more_designs.assign(designs_.begin() + 1, designs_.end());
    terr e = import_design(opt_, out, err);
    // Wrong parameters give 1, as for a wrong option in the other commands, and any other failure
    // gives 2.
    return e == ERR_OK ? 0 : e == ERR_PARAMS ? 1 : 2;
  }

 private:
  std::vector<std::string> designs_;
  timport_options opt_;
};

}  // namespace

std::unique_ptr<tcommand> make_import_command() { return std::make_unique<timport_command>(); }
