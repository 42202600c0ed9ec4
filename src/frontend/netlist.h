// A circuit read from a netlist, on its way to a circuit database.
//
// The front end is a short pipeline:
//
//   read   json_reader.h   a Yosys JSON netlist (bench_reader.h: a .bench file)
//   map    const_ports.h   input ports tied to constants left out
//          joins.h         one driver per receiving port
//          signal_names.h  generated cell names replaced by signal names
//          short_names.h   names cut to what a record holds
//   number numbering.h     gate numbers, connection records
//   write  netlist_db.h    the four files of the database
//
// In the netlist, every cell is an element of the cell's type and every cell
// port one of its gates; the top module is the circuit and its ports are the
// circuit's gates.  Two gates are wired together exactly when they share a
// signal bit that is not a constant.
//
//   tnetlist nl;
//   std::string why;
//   if (netlist_from_json(text, "", nl, why) != ERR_OK) ... why ...
//   if (write_netlist_db(nl, "out/counter", why) != ERR_OK) ... why ...
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/errors.h"
#include "import/records.h"
#include "model/types.h"

// The longest name a record stores.
inline constexpr std::size_t kNameMaxLen = 20;
// The most gates one connection record lists: three byte counts.
inline constexpr std::size_t kRecordMaxGates = 3 * 255;
// The most gates of one direction an element or the circuit has.
inline constexpr std::size_t kOwnerMaxGates = 255;

struct tnlgate {
  tid id = 0;
  std::string name;       // at most kNameMaxLen characters once mapped
  std::string full_name;  // the name before it was fitted (netlist_names.h)
  int width = 0;          // stored width, at most 255
  std::vector<int> bits;  // the signal bits that are not constants, in port order
};

// The circuit or one element with its gates by direction.
struct tnlowner {
  tid id = 0;
  std::string name;  // at most kNameMaxLen characters once mapped
  std::string type;  // cell type, with a polarity suffix for registers
  // Where the design has it (netlist_names.h): the name before it was
  // fitted, the source file without directories and the line (0: none).
  std::string full_name;
  std::string file;
  int line = 0;
  std::vector<tnlgate> in, inout, out;
  bool is_register = false;  // a flip-flop or latch
};

// A named signal of the netlist that a designer wrote: not made up by the
// synthesis (no "$" in the name).  `bits` are its signal bits in order (no
// constants); `offset` is the index of its first bit.
struct tnlsignal {
  std::string name;
  std::vector<int> bits;
  int offset = 0;
  std::string file;  // where it is declared (a .bench file: driven); line 0: none
  int line = 0;
};

// A module that cells of the netlist instantiate but that the netlist does
// not define: a cell type neither of Yosys's own ("$...") nor a module of the
// netlist.  `instance` is the first cell of the type, `instances` their count.
struct tnlmissing {
  std::string module;
  std::string instance;
  std::size_t instances = 0;
};

struct tnetlist {
  tnlowner circuit;
  std::vector<tnlowner> elements;
  std::vector<tnlsignal> signals;  // the designer's signals, for names
  int next_bit = 0;                // above every signal bit in use
  tid gates = 0;                   // gate numbers run from 1 to gates

  // The connection records: gate lists in ascending gate order.  Gate g
  // uses record record_of[g] (numbered from 1; index 0 unused).
  std::vector<std::vector<tid>> records;
  std::vector<longint> record_of;

  // What the conversion had to change, one line each: shortened names,
  // clipped widths, cells left out, pairs left out of full records.
  std::vector<std::string> notes;
  // The details of the mapping, one line each, shown on request: ports left
  // out, joins inserted, elements named after signals.
  std::vector<std::string> details;
  // The modules used but defined nowhere, in the order their first cells
  // are met; their cells stay elements of their own types.
  std::vector<tnlmissing> missing_modules;
  std::size_t registers = 0;       // elements of a flip-flop or latch type
  std::size_t dropped_pairs = 0;   // gate pairs that did not fit a record
  std::size_t skipped_cells = 0;   // cells without outputs, left out
  std::size_t constant_ports = 0;  // input ports tied to constants, left out
  std::size_t joins = 0;           // joining elements inserted
  std::size_t renamed = 0;         // elements named after their signals
  std::size_t grouped_ports = 0;   // unit ports grouped into wider ones (port_groups.h)
  std::size_t port_groups = 0;     // the ports they were grouped into
  // The input counts of the joining elements, ascending, each once.
  std::vector<std::size_t> join_sizes;
};

// Calls f(owner, gate) for the circuit's gates, then each element's, each
// owner's inputs, bidirectional gates and outputs in order.
template <class F>
void for_each_gate(const tnetlist& nl, F f) {
  auto each = [&](const tnlowner& o) {
    for (const auto* group : {&o.in, &o.inout, &o.out}) {
      for (const tnlgate& g : *group) f(o, g);
    }
  };
  each(nl.circuit);
  for (const tnlowner& e : nl.elements) each(e);
}

// The mapping, numbering and connection steps on a netlist just read:
// constant ports, joins, names, widths, gate numbers and records.
// ERR_FORMAT with the reason in `why` when the circuit breaks a limit of
// the records.
terr finish_netlist(tnetlist& nl, std::string& why);

// Finishes a netlist whose owners and gates another reader filled in, one
// element per cell with nothing merged or left out: names fitted, widths
// clipped, gates numbered, connection records made.  Throws tbad_netlist
// when the circuit breaks a limit of the records.
void complete_netlist(tnetlist& nl);

// Reads the JSON text of a Yosys netlist and builds the circuit of module
// `top` (when empty: the module marked top, or the only module), finished
// as above.  ERR_FORMAT with the reason in `why` when the text is no such
// netlist or the circuit breaks a limit of the records.
terr netlist_from_json(const std::string& text, const std::string& top, tnetlist& nl, std::string& why);
