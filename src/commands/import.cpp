// ufm import DESIGN -o PREFIX [--top NAME] [--cells FILE] [-v]
#include "commands/commands.h"
#include "frontend/import_design.h"

namespace {

class timport_command : public tcommand {
 public:
  const char* name() const override { return "import"; }
  const char* help() const override {
    return "Import a Verilog design (through Yosys), a Yosys JSON netlist or a .bench gate-level netlist into a "
           "circuit database";
  }
  void add_options(CLI::App& app) override {
    app.add_option("DESIGN", opt_.design, "Design: .v, .sv, a Yosys .json netlist or a .bench netlist")->required();
    app.add_option("-o,--output", opt_.prefix, "Database PREFIX: writes PREFIX.prv, .brn, .spj, .spi, .vhc, .exc")
        ->required();
    app.add_option("--top", opt_.top, "Top module (default: the one Yosys finds or the netlist marks)");
    app.add_option("--cells", opt_.cell_library, "Cell library .vhc, its .exc beside it (default: the shipped one)");
    app.add_flag("-v,--verbose", opt_.verbose,
                 "Name every input port left out, every join inserted and every cell named after its signal");
  }
  bool guards_memory() const override { return false; }
  int run(std::ostream& out, std::ostream& err) override {
    terr e = import_design(opt_, out, err);
    return e == ERR_OK ? 0 : e == ERR_PARAMS ? 1 : 2;
  }

 private:
  timport_options opt_;
};

}  // namespace

std::unique_ptr<tcommand> make_import_command() { return std::make_unique<timport_command>(); }
