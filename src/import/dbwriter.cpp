#include "import/dbwriter.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "import/dbout.h"

namespace {

// The gate groups of the circuit or an element, in the order of the gate file.
template <class F>
void for_each_gate(const tdbgates& g, F f) {
  for (const auto* group : {&g.in, &g.inout, &g.out}) {
    for (const tdbgate& gate : *group) f(gate);
  }
}

template <class F>
void for_each_gate(const tcircuitdb& db, F f) {
  for_each_gate(db.gates, f);
  for (const tdbelement& e : db.elements) for_each_gate(e.gates, f);
}

std::string check_gates(const tdbgates& g, const std::string& owner) {
  for (const auto* group : {&g.in, &g.inout, &g.out}) {
    if (group->size() > 255) return owner + " has more than 255 gates in one direction";
    for (const tdbgate& gate : *group) {
      if (gate.width < 0 || gate.width > 255) {
        return "gate " + std::to_string(gate.cislo) + " has width " + std::to_string(gate.width) + " outside 0 to 255";
      }
    }
  }
  return "";
}

// Checks `db` and maps each gate to the connection record of its net:
// the nets in their order from record 1, then a net of its own for each gate
// on none, in gate file order.
std::string index_nets(const tcircuitdb& db, std::unordered_map<tid, longint>& net_of) {
  std::string why = check_gates(db.gates, "the circuit");
  std::unordered_set<tid> elements;
  for (const tdbelement& e : db.elements) {
    if (why.empty()) why = check_gates(e.gates, "element " + std::to_string(e.cislo));
    if (why.empty() && !elements.insert(e.cislo).second) {
      why = "element number " + std::to_string(e.cislo) + " is used twice";
    }
  }
  if (!why.empty()) return why;

  const longint unset = 0;
  net_of.clear();
  for_each_gate(db, [&](const tdbgate& g) {
    if (!net_of.emplace(g.cislo, unset).second && why.empty()) {
      why = "gate number " + std::to_string(g.cislo) + " is used twice";
    }
  });
  if (!why.empty()) return why;

  longint rec = 1;
  for (const auto& net : db.nets) {
    if (net.size() > kMaxNetGates) {
      return "net " + std::to_string(rec - 1) + " has " + std::to_string(net.size()) +
             " gates; a connection record lists at most " + std::to_string(kMaxNetGates);
    }
    for (tid x : net) {
      auto it = net_of.find(x);
      if (it == net_of.end()) {
        return "net " + std::to_string(rec - 1) + " lists gate " + std::to_string(x) + ", which is no gate";
      }
      if (it->second != unset) return "gate " + std::to_string(x) + " is listed twice, on one net or on two";
      it->second = rec;
    }
    ++rec;
  }
  for_each_gate(db, [&](const tdbgate& g) {
    longint& n = net_of[g.cislo];
    if (n == unset) n = rec++;
  });
  return "";
}

// Writes the records of the circuit or an element (`owner`, record number
// `rec` of the element file) and of its gates, the first at gate record
// `*next_gate`.
bool write_owner(tdbout& out, tprvek owner, longint rec, const tdbgates& gates, longint& next_gate,
                 const std::unordered_map<tid, longint>& net_of) {
  owner.pvst = static_cast<byte>(gates.in.size());
  owner.pvsvy = static_cast<byte>(gates.inout.size());
  owner.pvyst = static_cast<byte>(gates.out.size());
  owner.iprv = next_gate;
  if (write_prvek(out.prv(), owner) != 0) return false;
  bool ok = true;
  for_each_gate(gates, [&](const tdbgate& g) {
    tbrana b;
    b.cislo = g.cislo;
    b.jmeno = stored(g.name);
    b.iprvku = rec;
    b.sspoje = static_cast<byte>(g.width);
    b.ispoje = net_of.at(g.cislo);
    ok = ok && write_brana(out.brn(), b) == 0;
    ++next_gate;
  });
  return ok;
}

bool write_all(tdbout& out, const tcircuitdb& db, const std::unordered_map<tid, longint>& net_of) {
  if (!out.write_headers(db.id, db.date)) return false;

  longint next_gate = 1;
  tprvek circ;
  circ.jmeno = stored(db.name);
  circ.typ = stored("Circuit");
  if (!write_owner(out, circ, 1, db.gates, next_gate, net_of)) return false;
  longint rec = 2;
  for (const tdbelement& e : db.elements) {
    tprvek p;
    p.cislo = e.cislo;
    p.jmeno = stored(e.name);
    p.typ = stored(e.type);
    if (!write_owner(out, p, rec++, e.gates, next_gate, net_of)) return false;
  }

  // The connection records with their gate lists: the nets in order, then
  // the nets of one gate each.
  for (const auto& net : db.nets) {
    if (!out.write_connection(net)) return false;
  }
  bool ok = true;
  for_each_gate(db, [&](const tdbgate& g) {
    if (ok && net_of.at(g.cislo) == out.next_connection()) ok = out.write_connection({g.cislo});
  });
  return ok;
}

}  // namespace

tdbfiles dbfile_names(const std::string& prefix) {
  return {prefix + ".prv", prefix + ".brn", prefix + ".spj", prefix + ".spi"};
}

std::string check_circuitdb(const tcircuitdb& db) {
  std::unordered_map<tid, longint> net_of;
  return index_nets(db, net_of);
}

terr WriteCircuitDB(const tcircuitdb& db, const std::string& prefix, std::string* why) {
  std::unordered_map<tid, longint> net_of;
  std::string problem = index_nets(db, net_of);
  if (why) *why = problem;
  if (!problem.empty()) return ERR_FORMAT;

  tdbout out;
  if (!out.open(dbfile_names(prefix))) {
    if (why) *why = "cannot create the files of " + prefix;
    return ERR_CREATE;
  }
  bool written = write_all(out, db, net_of);
  if (!written || !out.close()) {
    if (why) *why = "cannot write the files of " + prefix;
    return ERR_WRITE;
  }
  return ERR_OK;
}
