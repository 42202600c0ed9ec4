// A flattened word-level netlist written by Yosys (write_json), turned into a
// circuit database.
//
// The top module is the circuit and its ports are the circuit's gates; every
// cell is an element of the cell's type and every cell port one of its gates.
// Two gates are wired together exactly when they share a signal bit that is
// not a constant.  Each gate's connection record lists the gates it shares a
// bit with, itself included; gates with the same list share one record.
//
//   tnetlist nl;
//   std::string why;
//   if (netlist_from_json(text, "", nl, why) != ERR_OK) ... why ...
//   if (write_netlist_db(nl, "out/counter", why) != ERR_OK) ... why ...
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "import/records.h"
#include "model/types.h"

// The longest name a record stores.
inline constexpr std::size_t NAME_MAX_LEN = 20;
// The most gates one connection record lists: three byte counts.
inline constexpr std::size_t RECORD_MAX_GATES = 3 * 255;

struct tnlgate {
  tid id = 0;
  std::string name;       // at most NAME_MAX_LEN characters
  int width = 0;          // stored width, at most 255
  std::vector<int> bits;  // the signal bits that are not constants
};

// The circuit or one element with its gates by direction.
struct tnlowner {
  tid id = 0;
  std::string name;  // at most NAME_MAX_LEN characters
  std::string type;  // cell type, with a polarity suffix for registers
  std::vector<tnlgate> in, inout, out;
};

struct tnetlist {
  tnlowner circuit;
  std::vector<tnlowner> elements;
  tid gates = 0;  // gate numbers run from 1 to gates

  // The connection records: gate lists in ascending gate order.  Gate g
  // uses record record_of[g] (numbered from 1; index 0 unused).
  std::vector<std::vector<tid>> records;
  std::vector<longint> record_of;

  // What the conversion had to change, one line each: shortened names,
  // clipped widths, cells left out, pairs left out of full records.
  std::vector<std::string> notes;
  std::size_t registers = 0;       // elements of a flip-flop or latch type
  std::size_t dropped_pairs = 0;   // gate pairs that did not fit a record
  std::size_t skipped_cells = 0;   // cells without outputs, left out
};

// The type name of a cell: its Yosys type, and for flip-flops and latches a
// suffix "_" with one letter per polarity parameter (p for 1, n for 0) when
// any of them is 0, e.g. "$dff_n" or "$adffe_pnp".  The parameters are named
// by `param(name)`, which returns 1, 0, or -1 when the cell has none.
std::string cell_type_name(const std::string& type, const std::function<int(const std::string&)>& param);

// Whether `type` (a Yosys type, without suffix) is a flip-flop or latch.
bool is_register_cell(const std::string& type);

// The names of one scope (the circuit's ports, the elements), each cut to
// NAME_MAX_LEN characters and kept distinct: a longer name loses the
// directories of file names inside it (Yosys puts source file names into
// the names it makes up); when still too long, or then taken, it keeps its
// head and gets "~" and a number.  Names that fit stay as they are.
std::vector<std::string> short_names(const std::vector<std::string>& names);

// Reads the JSON text of a Yosys netlist and builds the circuit of module
// `top` (when empty: the module marked top, or the only module).  ERR_FORMAT
// with the reason in `why` when the text is no such netlist or the circuit
// breaks a limit of the records.
terr netlist_from_json(const std::string& text, const std::string& top, tnetlist& nl, std::string& why);

// Finishes a netlist whose owners and gates another reader filled in
// (elements numbered from 1): shortens the port and element names as
// short_names does, numbers the gates and makes the connection records.
void complete_netlist(tnetlist& nl);

// Writes the four files of PREFIX (PREFIX.prv, .brn, .spj, .spi) with
// database number `id` and date text `date`.  ERR_CREATE or ERR_WRITE with
// the reason in `why`.
terr write_netlist_db(const tnetlist& nl, const std::string& prefix, std::string& why, longint id = 1,
                      const std::string& date = "");
