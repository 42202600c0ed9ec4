// Gate numbers and connection records of a mapped netlist.
#pragma once

#include "frontend/netlist.h"

// Clips the gate widths to 255 (with a note each) and checks that no owner
// has more than kOwnerMaxGates gates of one direction (tbad_netlist).
void fit_widths(tnetlist& nl);

// Numbers the elements from 1 in order, and the gates from 1: the
// circuit's, then each element's; inputs, bidirectional gates, outputs.
void number_gates(tnetlist& nl);

// The connection records: for each gate the gates it shares a signal bit
// with, itself included, in ascending order; equal lists share a record.  A
// list that does not fit a record keeps the gate and the partners with the
// lowest numbers (with a note, counted in nl.dropped_pairs).
void connect(tnetlist& nl);
