// Register-loop scan: for each register, the RO paths from one of its output
// ports to one of its input ports.
//
// Only the RO entries whose first port is an output port of the register
// are visited (one B-tree run per port), in RO order; each port of a loop is
// tested against the port-owner index instead of a walk over PSI.  Cost
// about O(sum over registers of |PSI[r]| log |RO| + the entries and loop
// ports visited).
#include <cstdint>
#include <limits>

#include "loops/port_list.h"
#include "loops/port_owners.h"
#include "loops/scans.h"

void scan_register_loops(tuua& uua, tro& loopscut, std::ostream& out) {
  out << "Scanning circuit for loops...\n";
  std::uint32_t loops = 0;   // nonbreakable: no other register on the path
  std::uint32_t bloops = 0;  // broken by a port of another register
  const tportowners owners(uua.PSI);
  const tportowners::tmarks registers = owners.mark(uua.R);

  for (tid r : uua.R) {
    const telset setx = uua.PSI[r];  // creates an empty entry for a register without one
    for (tid f : setx) {
      if (!uua.OUTP.contains(f)) continue;
      for (auto it = uua.RO.lower_bound(tpair{f, std::numeric_limits<tid>::min()});
           it != uua.RO.end() && it->first.f == f; ++it) {
        const tid s = it->first.s;
        if (s == f || !setx.contains(s) || !uua.INP.contains(s)) continue;
        const tsequence& seq = it->second;
        bool registerinloop = false;
        for (tid p : seq) {
          if (owners.owned_by(registers, p) && !setx.contains(p)) {
            registerinloop = true;  // no other port can change the verdict
            break;
          }
        }
        if (registerinloop) {
          ++bloops;
          continue;
        }
        ++loops;
        loopscut.insert({it->first, seq});
        out << "R" << r << " -> RO>(" << f << "," << s << "):";
        print_ports(out, seq);
        out << ";\n";
      }
    }
  }
  out << "done.\n# of nonbreakable loops: " << loops << "/" << loops + bloops << "\n";
}
