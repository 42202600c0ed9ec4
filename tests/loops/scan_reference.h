// Reference versions of the two loop scans, written as plain walks: every
// register walks the whole of RO, every visited element walks the whole of
// RO again, and every port test walks PSI through port2element.  Far too
// slow for real models; the tests compare the indexed scans with them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>

#include "loops/lookups.h"
#include "model/uua.h"

namespace reference {

// An empty sequence prints nothing, so its loop line ends in "):;".
inline void print_seq(std::ostream& out, const tsequence& seq) {
  for (std::size_t i = 0; i < seq.size(); ++i) out << (i ? "," : "") << seq[i];
}

inline void scan_register_loops(tuua& uua, tro& loopscut, std::ostream& out) {
  out << "Scanning circuit for loops...\n";
  std::uint32_t loops = 0, bloops = 0;
  for (tid r : uua.R) {
    // The subscript gives a register without ports an empty PSI entry, a change to the model that
    // the indexed scan has to make as well.
    const telset setx = uua.PSI[r];
    for (const auto& [key, seq] : uua.RO) {
      // A loop leaves by an output of the register and returns to a different port of it that is
      // an input.
      if (key.f == key.s || !setx.contains(key.f) || !setx.contains(key.s) || !uua.OUTP.contains(key.f) ||
          !uua.INP.contains(key.s)) {
        continue;
      }
      bool registerinloop = false;
      for (tid p : seq) {
        // Ports of the register itself may lie inside the path; a port owned by another register
        // breaks the loop, which is then counted but not cut.
        if (!setx.contains(p) && isregister(uua, port2element(uua, p))) registerinloop = true;
      }
      if (registerinloop) {
        ++bloops;
        continue;
      }
      ++loops;
      loopscut.insert({key, seq});
      out << "R" << r << " -> RO>(" << key.f << "," << key.s << "):";
      print_seq(out, seq);
      out << ";\n";
    }
  }
  out << "done.\n# of nonbreakable loops: " << loops << "/" << loops + bloops << "\n";
}

inline void scan_virtual_loops(tuua& uua, tro& loopscut, std::ostream& out) {
  out << "Scanning circuit for virtual loops...\n";
  std::uint32_t vloops = 0, bvloops = 0;
  for (tid r : uua.R) {
    // Worklist of elements reached from r, taken smallest number first and examined once per
    // register.
    telset toprocess{r}, processed;
    std::map<tid, tsequence> pathfromreg;
    pathfromreg[r] = {};
    const telset setx = uua.PSI[r];
    while (!toprocess.empty()) {
      const tid processing = *toprocess.begin();
      toprocess.erase(toprocess.begin());
      if (processed.contains(processing)) continue;
      for (const auto& [key, seq] : uua.RO) {
        const tid f = key.f, s = key.s;
        if (f == s || (seq.size() == 2 && setx.contains(f) && setx.contains(s))) continue;
        for (bool forward : {true, false}) {
          if (!uua.PSI[processing].contains(forward ? f : s)) continue;
          // An empty sequence is handled apart because n - 1 would wrap around.
          const std::size_t n = seq.size();
          // Examined positions, 0-based: 1..n-1 forward, 0..n-2 backward.
          const std::size_t from = forward ? 1 : 0, to = forward ? n : (n == 0 ? 0 : n - 1);
          bool touches = false;
          for (std::size_t i = from; i < to && !touches; ++i) {
            // Only the far end may be a register port, and only when it lies on r. Unlike in the
            // register scan, ports of r inside the path stop it.
            const bool exempt = (forward ? i + 1 == n : i == 0) && setx.contains(seq[i]);
            if (!exempt && isregister(uua, port2element(uua, seq[i]))) touches = true;
          }
          if (touches) continue;
          tsequence path = seq;
          if (!forward) std::reverse(path.begin(), path.end());
          // An element reached so far only by odd-length paths has no entry; the subscript makes
          // an empty one, which later even-length paths do not replace.
          tsequence pomseq = pathfromreg[processing];
          pomseq.insert(pomseq.end(), path.begin(), path.end());
          const tid far = forward ? s : f;
          if (setx.contains(far)) {
            const tsequence& stored = pathfromreg[processing];
            tid pathfromport = forward ? f : s, pompathport = -1;
            // The stored path starts at the port where it left the register and ends at the port
            // where it entered this element.
            if (!stored.empty()) {
              pathfromport = stored.front();
              pompathport = stored.back();
            }
            const bool newway = seq.empty() || (forward ? seq.front() : seq.back()) != pompathport;
            // With 31 -> 40 stored for the element of 40 and 41, the path 41 -> 30 leaves by a
            // port other than 40 and gives 31,40,41,30: even length, recorded under (31,30).
            if (s != pathfromport && uua.OUTP.contains(pathfromport) && uua.INP.contains(far) && newway &&
                pomseq.size() % 2 == 0) {
              const tpair k{pathfromport, far};
              // An equal path already on the list is taken out first, so finding a loop again
              // moves it behind the others of its key instead of doubling it. It is still printed
              // and counted.
              for (auto it = loopscut.lower_bound(k); it != loopscut.end() && it->first == k; ++it) {
                if (it->second == pomseq) {
                  loopscut.erase(it);
                  break;
                }
              }
              loopscut.insert({k, pomseq});
              out << "R" << r << " E" << processing << (forward ? " -> RO>(" : " -> revRO>(") << pathfromport << ","
                  << far << "):";
              print_seq(out, pomseq);
              out << ";\n";
              ++vloops;
            }
            // Counts closing paths that failed the tests above too, so the second total is at
            // least the first.
            ++bvloops;
          } else {
            const tid pomelement = port2element(uua, far);
            // An odd-length path still queues its element but is not stored as the way there.
            if (pomelement != 0) {
              toprocess.insert(pomelement);
              if (pomseq.size() % 2 == 0 && !pathfromreg.contains(pomelement)) pathfromreg[pomelement] = pomseq;
            }
          }
        }
      }
      processed.insert(processing);
    }
  }
  out << "done.\n# of nonbreakable virtual loops: " << vloops << "/" << bvloops << "\n";
  // The listing covers the whole cut list, including what it held before this scan.
  for (const auto& [key, seq] : loopscut) {
    out << "LC(" << key.f << "," << key.s << "/";
    print_seq(out, seq);
    out << ")\n";
  }
}

}  // namespace reference
