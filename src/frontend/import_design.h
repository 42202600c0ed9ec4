// Import of an RTL design into a circuit database.
//
// A Verilog or SystemVerilog design (.v, .sv), in one file or several, is
// read, elaborated and flattened by one run of Yosys, a child process; a
// Yosys JSON netlist (.json) is read as it is.  A module that the design
// uses but does not define is an error, unless it is named a black box: its
// cells then stay elements of its type, which no description gives
// transfers.  The result is PREFIX.prv, .brn, .spj and .spi, with the
// cell library's element descriptions and exception list beside them as
// PREFIX.vhc and PREFIX.exc.
//
//   timport_options opt;
//   opt.design = "counter.v";
//   opt.prefix = "out/counter";
//   if (import_design(opt, std::cout, std::cerr) != ERR_OK) ...
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "common/errors.h"

struct timport_options {
  std::string design;  // .v or .sv (through Yosys), or a Yosys .json netlist
  // Further .v and .sv files, read with `design` in the same Yosys run.
  std::vector<std::string> more_designs;
  // Modules the design may use without defining them.
  std::vector<std::string> blackboxes;
  std::string prefix;  // the database PREFIX
  std::string top;     // top module; empty: the one Yosys or the netlist marks
  // Element descriptions to copy to PREFIX.vhc; the exception list is the
  // file of the same name ending in .exc.  Empty: the shipped library
  // (default_cell_library()).
  std::string cell_library;
  std::string yosys = "yosys";  // the Yosys program, looked up in PATH
  // verbose: every note of the mapping (shortened names, shared bits and
  // the like) and every port left out, join and renamed cell; otherwise the
  // notes are counted on one line.  quiet: only errors and the lines of the
  // result (circuit and written), before verbose.
  bool verbose = false;
  bool quiet = false;
};

// What an import did.
struct timport_summary {
  std::size_t cells = 0;           // elements written for cells of the netlist
  std::size_t joins = 0;           // joining elements written besides them
  std::size_t constant_ports = 0;  // input ports tied to constants, left out
  std::size_t renamed = 0;         // cells named after their signals
  std::size_t registers = 0;       // of them flip-flops and latches
  std::size_t gates = 0;           // circuit and element gates
  std::size_t records = 0;         // connection records
  double yosys_seconds = 0;        // the Yosys run, 0 for a JSON netlist
  double import_seconds = 0;       // reading the netlist and writing the database
};

// The date text of a database written now: the day in UTC, "2026-12-16".
std::string import_date();

// The shipped cell library: share/ufmkit/yosys.vhc beside the directory of
// the running executable (bin/), as installed and as in the build tree.
std::string default_cell_library();

// Whether `name` can be given to Yosys as the top module: a simple Verilog
// identifier (letters, digits, "_" and "$", not starting with a digit or "$").
bool is_plain_identifier(const std::string& name);

// What stands for the notes of an import on its `mapped:` line when they
// are not listed, "1637 notes (listed with --verbose)"; "" for none.
std::string notes_count(std::size_t notes);

// Runs the import.  Progress, notes and the summary go to `out`; Yosys's
// messages and errors to `err`.  ERR_PARAMS for a wrong option (unknown
// design kind, several files that are not all Verilog, bad top name),
// ERR_FORMAT for a module used but defined nowhere and not a black box,
// ERR_OPEN when the design or the cell library
// cannot be read or Yosys cannot be run or fails, ERR_FORMAT for a netlist
// that cannot be converted, ERR_CREATE or ERR_WRITE for the output files.
terr import_design(const timport_options& opt, std::ostream& out, std::ostream& err,
                   timport_summary* summary = nullptr);
