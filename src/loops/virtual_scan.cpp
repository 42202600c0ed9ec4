#include "loops/scans.h"

void scan_virtual_loops(tuua&, tro&, std::ostream&) {}
