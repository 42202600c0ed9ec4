// ufm dot MODEL.ufm [-o FILE] [--svg] [--registers]: the picture of a model
// file, as Graphviz source or rendered as SVG.
#include "commands/commands.h"
#include "commands/model_views.h"
#include "graph/register_graph.h"
#include "report/register_picture.h"

namespace {

// Turns the options of the command line into one call of run_dot, which loads the model and writes
// the picture. The only choice made here is what gets drawn: with --registers a drawing function
// for the register graph is passed along, otherwise an empty one.
class tdot_command : public tcommand {
 public:
  const char* name() const override { return "dot"; }
  const char* help() const override { return "Draw a model file at element level as a Graphviz graph"; }
  void add_options(CLI::App& app) override {
    app.add_option("MODEL", model_, "Model file (.ufm)")->required();
    app.add_option("-o,--output", output_, "File to write (default: standard output)");
    app.add_flag("--svg", svg_, "Render the picture as SVG with Graphviz's dot");
    app.add_flag("--registers", registers_only_,
                 "Draw the register graph: one node per register, an arrow where data passes from one register to "
                 "another through logic");
  }
  int run(std::ostream& out, std::ostream& err) override {
    // Stays as constructed unless --registers is given.
    tdraw draw;
    if (registers_only_) {
      // Captures nothing: the model and names arrive as arguments, so the register graph is
      // computed only when the function is called with a model.
      draw = [](const tuua& u, const tsource_names& n, std::ostream& o) {
        write_register_dot(u, register_graph(u), o, n);
      };
    }
    return run_dot(model_, output_, svg_, out, err, draw);
  }

 private:
  std::string model_, output_;
  bool svg_ = false;
  bool registers_only_ = false;
};

}  // namespace

std::unique_ptr<tcommand> make_dot_command() { return std::make_unique<tdot_command>(); }
