// ufm cut MODEL.ufm [-o OUT] [--seed N] [--fewest] [--time-limit SECONDS] [-q]:
// loopcut's loop cutting with a seed, or with the fewest registers
// (cut/cut_run.h), and the elapsed time as loopcut gives it.
#include <cstdlib>
#include <streambuf>
#include <string_view>

#include "commands/commands.h"
#include "common/errors.h"
#include "common/timing.h"
#include "cut/cut_run.h"
#include "loops/cutting.h"
#include "names/source_names.h"

namespace {

// The error texts of loopcut's transcript, for a quiet run: what a line
// holds from "ERROR" on, each such piece ended by the end of its line;
// everything else is dropped.
class terror_texts : public std::streambuf {
 public:
  explicit terror_texts(std::ostream& to) : to_(to) {}

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    if (matched_ == kMark.size()) {
      to_.put(c);
      if (c == '\n') matched_ = 0;
    } else if (c == kMark[matched_]) {
      if (++matched_ == kMark.size()) to_ << kMark;
    } else {
      matched_ = c == kMark[0] ? 1 : 0;
    }
    return ch;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) overflow(traits_type::to_int_type(s[i]));
    return n;
  }

 public:
  // Ends a piece that the transcript left without its end of line.
  void finish() {
    if (matched_ == kMark.size()) to_ << '\n';
    matched_ = 0;
  }

 private:
  static constexpr std::string_view kMark = "ERROR";
  std::ostream& to_;
  std::size_t matched_ = 0;
};

// The names beside the model go beside the cut model (the registers the
// cutting inserts have none); false with the error on `err`.
bool carry_names(const tcut_options& o, std::ostream& err) {
  const std::string output = o.output.empty() ? output_name(o.model) : o.output;
  std::string why;
  if (carry_source_names(names_file_for(o.model), names_file_for(output), why)) return true;
  err << "ERROR: " << why << '\n';
  return false;
}

class tcut_command : public tcommand {
 public:
  const char* name() const override { return "cut"; }
  const char* help() const override {
    return "Break the register loops of a model as loopcut does, with a seed, or with the fewest registers";
  }
  void add_options(CLI::App& app) override {
    app.add_option("MODEL", opt_.model, "Model file (.ufm)")->required();
    app.add_option("-o,--output", opt_.output,
                   "Model file to write (default: MODEL cut at its first dot, then _noloop.ufm)");
    app.add_option("--seed", opt_.seed, "Seed of the random choice of the cut connections (default 1)");
    app.add_flag("--fewest", opt_.fewest,
                 "Insert the fewest registers that break every loop of the cut list, instead of one per loop");
    app.add_option("--time-limit", opt_.time_limit,
                   "Seconds for the search of --fewest; when they run out the best choice found and a lower bound "
                   "are given")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("-q,--quiet", quiet_,
                 "Print only errors (on standard error) and the result: written: MODEL and, with --fewest, the "
                 "registers inserted; none of the transcript");
  }
  int run(std::ostream& out, std::ostream& err) override {
    if (quiet_) {
      terror_texts errors(err);
      std::ostream transcript(&errors);
      std::string last;
      tuua model;
      clear_system_error();
      int rc = cut_run(model, opt_, transcript, last);
      errors.finish();
      if (rc != 0 && !format_place().empty()) err << format_place_line("model " + opt_.model) << '\n';
      if (rc == 0 && !carry_names(opt_, err)) rc = 2;
      if (rc == 0) {
        out << "written: " << (opt_.output.empty() ? output_name(opt_.model) : opt_.output) << '\n';
        if (!last.empty()) out << last << '\n';
      }
      out << std::flush;
      err << std::flush;
      std::_Exit(rc == 0 ? 0 : 2);
    }
    const tstopwatch watch;
    std::string last;
    tuua model;
    clear_system_error();
    int rc = cut_run(model, opt_, out, last);
    int tds = 0, tdms = 0;
    watch.split(tds, tdms);
    out << "Analysis finished @ ";
    disp_tdelta(out, tds, tdms);
    out << '\n';
    if (!last.empty()) out << last << '\n';
    out << std::flush;
    // The transcript says what failed in loopcut's words; the system's
    // reason, or where the model's format broke, follows on the error stream.
    if (rc != 0 && last_system_error() != 0) err << "ERROR" << system_reason_with_path() << '\n';
    if (rc != 0 && !format_place().empty()) err << format_place_line("model " + opt_.model) << '\n';
    if (!output_written(out, err) && rc == 0) rc = 2;
    if (rc == 0 && !carry_names(opt_, err)) rc = 2;
    err << std::flush;
    // The output is written and closed: the model's memory goes back with
    // the process as a whole rather than node by node.
    std::_Exit(rc == 0 ? 0 : 2);
  }

 private:
  tcut_options opt_;
  bool quiet_ = false;
};

}  // namespace

std::unique_ptr<tcommand> make_cut_command() { return std::make_unique<tcut_command>(); }
