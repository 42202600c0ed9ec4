#include "loops/scans.h"

void scan_register_loops(tuua&, tro&, std::ostream&) {}
