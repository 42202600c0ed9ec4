// ufm scan INPUT [--self-loops keep|break] [--time-limit SECONDS] [--bits] [-q]:
// the fewest registers to scan (commands/fewest_scan.h), or flip-flops
// (commands/bit_scan.h).
#include "commands/bit_scan.h"
#include "commands/commands.h"
#include "commands/fewest_scan.h"

namespace {

// CLI11 fills the members bound in add_options() while parsing, so when run() is called they hold
// either their defaults or values that passed the checks.
class tscan_command : public tcommand {
 public:
  const char* name() const override { return "scan"; }
  const char* help() const override {
    return "Choose the fewest registers to scan so that no register feeds back to itself through others";
  }
  void add_options(CLI::App& app) override {
    app.add_option("INPUT", input_, "A model file (.ufm) or a circuit database PREFIX")->required();
    app.add_option("--self-loops", self_loops_,
                   "keep: a register whose only cycle runs through itself may stay unscanned (default); "
                   "break: it may not")
        ->check(CLI::IsMember({"keep", "break"}));
    // Zero passes the check and is also the member's default, so run() cannot tell an explicit 0
    // from an option left out.
    app.add_option("--time-limit", seconds_,
                   "Seconds for the search; when they run out the best choice found and a lower bound are given")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--bits", bits_,
                 "Answer in flip-flops, bit by bit: INPUT is a database PREFIX imported from Verilog or a Yosys "
                 "JSON netlist, whose PREFIX.bits holds the flip-flops and their dependencies");
    app.add_flag("-q,--quiet", quiet_,
                 "Print only errors, the headline (scan registers: N of M), the flip-flops line and the registers "
                 "chosen; no register graph: or time: line");
  }
  int run(std::ostream& out, std::ostream& err) override {
    // The flag alone selects the engine; both take the same arguments, and the status of the one
    // called becomes the command's.
    if (bits_) return run_bit_scan(input_, self_loops_, seconds_, quiet_, out, err);
    return run_scan(input_, self_loops_, seconds_, quiet_, out, err);
  }

 private:
  // The default must be a word the --self-loops check admits and the one its help text names,
  // since a default is not run through that check.
  std::string input_, self_loops_ = "keep";
  double seconds_ = 0;
  bool quiet_ = false, bits_ = false;
};

}  // namespace

std::unique_ptr<tcommand> make_scan_command() { return std::make_unique<tscan_command>(); }
