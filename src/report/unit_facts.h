// What the report says about a unit, gathered from its model: one row per
// register, the registers the loop cutting inserted, the loops.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/uua.h"
#include "names/source_names.h"

// The type of the registers the loop cutting inserts.
inline constexpr const char* kInsertedType = "xdff";

struct tregister_row {
  tid id = 0;
  std::string name, type;
  int width = 0;                          // the widest output port
  std::vector<std::string> loaded_from;   // unit inputs and registers that can load it
  std::vector<std::string> observed_at;   // unit outputs and registers that can read it
  std::vector<std::string> test_inputs;   // TIR
  std::vector<std::string> test_outputs;  // TOR
  bool scan = false;
  bool inserted = false;
  std::string connection;  // for an inserted register: the wire it sits in
};

struct tloop_row {
  std::string kind;  // "register" or "virtual", or the inserted registers that break it
  std::string register_name;
  std::string path;  // the ports along the loop
};

struct tunit_facts {
  std::vector<tregister_row> registers;
  std::vector<tloop_row> loops;  // found now by the scans, or broken by inserted registers
  std::size_t loops_total = 0;   // before `loops` was cut to its limit
  std::size_t inserted = 0;
  bool has_paths = false, has_access = false, has_test_registers = false;
};

// Gathers the facts; at most `loop_limit` loops are listed.  Runs the loop
// scans on `u` (which their indexing lookups may change) when the model has
// paths and no register inserted by the loop cutting.
// Elements and ports are named by element_words and port_words of `names`.
tunit_facts gather_facts(tuua& u, std::size_t loop_limit = 500, const tsource_names& names = {});
