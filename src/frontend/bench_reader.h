// Gate-level netlists in the .bench format of the ISCAS'89 and ITC'99
// benchmark circuits, turned into the netlist that the database writer takes.
//
//   # comment
//   INPUT(G0)
//   OUTPUT(G17)
//   G5 = DFF(G10)
//   G9 = NAND(G16, G15)
//
// Every gate and every DFF is one element, named by the signal it drives,
// of the type NOT, BUFF, DFF, or AND, NAND, OR, NOR, XOR, XNOR followed by
// its number of inputs ("NAND2"); inputs A (one) or A1, A2, ..., output Y;
// a DFF has D, Q and the clock CLK.  The clock the format leaves implied is
// one more input of the circuit (named CK, or CK_1, CK_2, ... when a port
// has that name) wired to every CLK.  INPUT and OUTPUT lines are the
// circuit's ports, and a signal that is used but never driven is one more
// input (with a note); keywords and gate types are read in any letter case.
// Each element keeps the line of its gate, and each net is a signal of the
// netlist with the line that drives it (netlist_names.h); the file of
// those places is the caller's to fill in.
#pragma once

#include <string>

#include "common/errors.h"
#include "frontend/netlist.h"

// Reads the text of a .bench file into `nl`, the circuit named `name`.
// ERR_FORMAT with "line N: ..." in `why` for a malformed line or a signal
// driven twice, and with the reason for a circuit beyond the limits of the
// records.
terr netlist_from_bench(const std::string& text, const std::string& name, tnetlist& nl, std::string& why);

// The element descriptions (.vhc text) of the types that `nl` uses, one
// line each in ascending type order, and the exception list (.exc text)
// that keeps CLK out of the data paths.
std::string bench_descriptions(const tnetlist& nl);
std::string bench_exceptions();
