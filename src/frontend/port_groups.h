// Unit ports grouped so that the circuit record holds them.
//
// The circuit record counts its gates of each direction in one byte.  When
// the inputs or the outputs are more than kOwnerMaxGates, ports of that
// direction are grouped into wider ones until the count fits:
//
//   1. the bits of one bus, ports named `x[3]` (the same name and an index
//      in brackets, each index once), become one port `x`, its bits in
//      ascending index order;
//   2. if that is not enough, the fewest last ports are packed into ports
//      `$in1`, `$out1`, ... of up to 255 ports each.
//
// Names like `x_3` are not taken for buses: gate-level netlists spell
// unrelated signals so (`P1_REG_3_`), and outputs numbered `PO_0` ...
// `PO_319` would all become one port where packing keeps 254 of them apart.
//
// A group port carries exactly the bits of its members, so no wire is lost
// or added: an input group drives what its members drove.  The bits of an
// output group come from several drivers; the joins (joins.h) then put one
// element between them and the port, which passes each driver's bits into
// it, so that no driver is wired to another's sinks.  Bidirectional ports
// are never grouped: a group's bits would wire one member's driver to
// another's sinks.  Nothing changes for a circuit within the limit.  Each
// group is described in nl.notes.
#pragma once

#include <string>

#include "frontend/netlist.h"

// Groups the circuit's ports as above; true when any were grouped (the
// caller then inserts joins where an output group has several drivers).
bool group_circuit_ports(tnetlist& nl);

// The words of the `mapped:` line: "66 unit ports grouped into 1 port".
std::string grouped_ports_text(const tnetlist& nl);
