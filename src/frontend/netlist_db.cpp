/*
 * Writes the circuit and then the elements as owner records, each followed by its gates, and the
 * connection records last. Records refer to each other by position counted from 1, so the order of
 * writing must match the numbers stored in them. The first failed write stops the rest.
 */
#include "frontend/netlist_db.h"

#include "common/errors.h"
#include "import/dbout.h"
#include "import/dbwriter.h"

namespace {

// `rec` is the owner's own position, which its gates point back to, and next_gate is the position
// of the next gate record over all owners. If the circuit has 3 gates, its iprv is 1 and the first
// element's is 4.
bool write_owner(tdbout& out, const tnlowner& o, longint rec, longint& next_gate, const tnetlist& nl) {
  tprvek p;
  p.cislo = o.id;
  p.jmeno = stored(o.name);
  p.typ = stored(o.type);
  p.pvst = static_cast<byte>(o.in.size());
  p.pvsvy = static_cast<byte>(o.inout.size());
  p.pvyst = static_cast<byte>(o.out.size());
  p.iprv = next_gate;
  if (write_prvek(out.prv(), p) != 0) return false;
  for (const auto* group : {&o.in, &o.inout, &o.out}) {
    for (const tnlgate& g : *group) {
      tbrana b;
      b.cislo = g.id;
      b.jmeno = stored(g.name);
      b.iprvku = rec;
      b.sspoje = static_cast<byte>(g.width);
      b.ispoje = nl.record_of[static_cast<std::size_t>(g.id)];
      if (write_brana(out.brn(), b) != 0) return false;
      ++next_gate;
    }
  }
  return true;
}

bool write_all(tdbout& out, const tnetlist& nl, longint id, const std::string& date_text) {
  if (!out.write_headers(id, date_text)) return false;
  longint next_gate = 1;
  if (!write_owner(out, nl.circuit, 1, next_gate, nl)) return false;
  longint rec = 2;
  for (const tnlowner& e : nl.elements) {
    if (!write_owner(out, e, rec++, next_gate, nl)) return false;
  }
  // Written in list order, since record_of numbers these records from 1 in that order.
  for (const std::vector<tid>& list : nl.records) {
    if (!out.write_connection(list)) return false;
  }
  return true;
}

}  // namespace

terr write_netlist_db(const tnetlist& nl, const std::string& prefix, std::string& why, longint id,
                      const std::string& date) {
  why.clear();
  clear_system_error();
  tdbout out;
  if (!out.open(dbfile_names(prefix))) {
    why = "cannot create the files of " + prefix + system_reason_with_path();
    return ERR_CREATE;
  }
  bool written = write_all(out, nl, id, date);
  // A failure to close counts as a failed write.
  if (!written || !out.close()) {
    why = "cannot write the files of " + prefix + system_reason_with_path();
    return ERR_WRITE;
  }
  return ERR_OK;
}
