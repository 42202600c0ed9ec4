// Cutting of the loops on the cut list: a new register in one connection of
// each loop, with the model rewired around it, then the output model.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "loops/run.h"
#include "model/uua.h"
#include "model/writer.h"

class trewirer;

// A finished cutting whose paths are not in the model yet: the model's RO is
// that of before the cuts until finish(), and paths() gives the RO the cuts
// made, so that the model can be written without building it.
class tcutting {
 public:
  tcutting();
  explicit tcutting(std::unique_ptr<trewirer> rewirer);
  tcutting(tcutting&&) noexcept;
  tcutting& operator=(tcutting&&) noexcept;
  ~tcutting();

  // The paths to write in place of the model's RO, or null when no cut was
  // made (the model's RO is complete).
  tro_source* paths();
  // Puts the paths into the model's RO.
  void finish();
  // Leaves the model's RO empty instead (the paths have been written and
  // the model is not wanted whole).
  void drop();

 private:
  std::unique_ptr<trewirer> rewirer_;
};

// Inserts a register into every loop of `loopscut`, one progress line each.
void cut_loops(tuua& uua, const tro& loopscut, const trandom& rnd, std::ostream& out);
// The same, leaving the paths out of the model's RO.
tcutting cut_loops_pending(tuua& uua, const tro& loopscut, const trandom& rnd, std::ostream& out);

// The name of the output model for the model file `nunit`.
std::string output_name(const std::string& nunit);

// Writes the output model and reports it; 0, or 2 when it cannot be written.
// With `ro`, RO's entries come from there.
int write_output(const tuua& uua, const std::string& nunit, std::ostream& out, tro_source* ro = nullptr);
// The same for a model file of any name.
int write_model_file(const tuua& uua, const std::string& name, std::ostream& out, tro_source* ro = nullptr);
