// The formal model of one unit: its elements, ports, wires, transfers and the
// relations derived from them.  A plain value class; every operation of the
// tools reads and changes its fields directly.  model/fields.h lists the
// fields with their section keys in the order of the model file: a member
// added here goes there too (the build stops until it does).
#pragma once

#include <iosfwd>
#include <iostream>
#include <string>

#include "common/errors.h"
#include "model/types.h"

class tro_source;

class tuua {
 public:
  std::string name;  // the unit's name
  telset E;          // elements
  telset INP;        // element input ports (a bidirectional port is in INP and OUTP)
  telset OUTP;       // element output ports
  telset CI;         // element ports kept out of the data paths (clocks and the like)
  telset PI;         // the unit's primary inputs
  telset PO;         // the unit's primary outputs
  telset P;          // all element ports: INP, OUTP and CI
  telset R;          // register elements
  telset INV;        // inverting elements
  telset SCAN;       // registers chosen for scan
  tpairset C;        // wires: (a, b) means port b is wired to port a
  tpairset M;        // transfers through an element: (input port, output port)
  tpairset I;        // port pairs joined by a non-inverting path
  tpairset II;       // port pairs joined by an inverting path
  tro RO;            // the paths found for each port pair
  tmi MI;            // conditions of each transfer of M
  tdelta DELTA;      // shortest path length per port pair, kNoPath for none
  tidsetmap V;       // nets: node key -> the ports wired together
  tidsetmap TDR;     // input port -> registers
  tidsetmap TRV;     // output port -> registers
  tidsetmap TIR;     // register -> test input registers
  tidsetmap TOR;     // register -> test output registers
  tidsetmap PSI;     // element -> its ports
  tgnames ELN;       // element names
  tgnames ELT;       // element types
  tgnames GN;        // port names
  tgnames EG;        // carried data
  tgnames PG;        // carried data
  tpairstrmap CG;    // carried data
  tidintmap WIDTH;   // port widths

  // Empties the name and every container.
  void clear();
  // Whether data passes unchanged from port `from` to port `to` (the pair is in I).
  bool ipt(tid from, tid to) const;

  // Reads a model file into this object, listing each section key met on
  // `out` as "parsing token: KEY".  Returns 0, 2 (cannot open), 5 (format
  // error) or 14 (a section is missing).  Fields whose sections are met are
  // replaced; others keep their values.
  terr LoadFormalUUA(const std::string& fname, std::ostream& out = std::cout);

  // Writes the model file; returns 0, 3 (cannot create) or 4 (write failed).
  // With `ro`, RO's entries come from there instead of the field.
  terr WriteFormalUUA(const std::string& fname, tro_source* ro = nullptr) const;
  // Writes the whole model text to `f`.
  void print_uua(std::ostream& f) const;

  // 0, or the first failing code of 8 (no inputs) to 13 (bad port id).
  terr check_validity() const;
  // The first port of `INPUT` that nothing drives, or 0.
  tid check_ipunbound(const telset& INPUT) const;
  // The first port of OUTP that drives nothing, or 0.
  tid check_opunbound() const;

  friend bool operator==(const tuua&, const tuua&) = default;
};
