#include "loops/cutting.h"

void cut_loops(tuua&, const tro&, const trandom&, std::ostream&) {}
std::string output_name(const std::string& nunit) { return nunit + "_noloop.ufm"; }
int write_output(const tuua&, const std::string&, std::ostream&) { return 0; }
