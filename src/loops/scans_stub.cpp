/*
 * Defines both scans as no-ops that leave the cut list unchanged.
 */
#include "loops/scans.h"

void scan_register_loops(tuua&, tro&, std::ostream&) {}
void scan_virtual_loops(tuua&, tro&, std::ostream&) {}
