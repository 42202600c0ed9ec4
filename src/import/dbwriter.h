// A circuit described in memory, and the writer that turns it into a circuit
// database: PREFIX.prv (elements), PREFIX.brn (gates), PREFIX.spj
// (connections) and PREFIX.spi (the connections' gate lists).
//
//   tcircuitdb db;
//   db.id = 17; db.date = "2024-05-01"; db.name = "counter";
//   db.gates.in = {{1, "CLK"}, {2, "EN"}};
//   db.elements.push_back({1, "r0", "DFF", {{{10, "D"}, {11, "CLK"}}, {}, {{12, "Q"}}}});
//   db.nets = {{1, 11}, {12, 10}, ...};
//   std::string why;
//   if (WriteCircuitDB(db, "out/counter", &why) != ERR_OK) ... why ...
#pragma once

#include <string>
#include <vector>

#include "common/errors.h"
#include "import/records.h"
#include "model/types.h"

// One gate (port): its number, name and signal width.
struct tdbgate {
  tid cislo = 0;
  std::string name;  // stored with at most 20 characters
  int width = 1;     // 0 to 255
};

// The gates of the circuit or of one element, by direction.  At most 255
// gates in each direction.
struct tdbgates {
  std::vector<tdbgate> in;
  std::vector<tdbgate> inout;
  std::vector<tdbgate> out;
};

struct tdbelement {
  tid cislo = 0;     // element number
  std::string name;  // instance name, at most 20 characters stored
  std::string type;  // type name, the key of the element descriptions
  tdbgates gates;
};

struct tcircuitdb {
  longint id = 0;    // database number, in every header
  std::string date;  // date text of the headers
  std::string name;  // the circuit's name
  tdbgates gates;    // the circuit's own gates
  std::vector<tdbelement> elements;
  // The nets: each lists the numbers of the gates wired together, at most
  // 3 x 255 of them.  A gate may be on one net only; a gate on none gets a
  // net of its own.
  std::vector<std::vector<tid>> nets;
};

// The most gates one connection record can list: three byte counts.
inline constexpr std::size_t kMaxNetGates = 3 * 255;

// The four file names of the database PREFIX.
struct tdbfiles {
  std::string prv, brn, spj, spi;
};
tdbfiles dbfile_names(const std::string& prefix);

// Why `db` cannot be written as a circuit database, or "" when it can:
// gate or element numbers used twice, more than 255 gates in one direction,
// a width outside 0 to 255, a net listing an unknown gate, a gate on two
// nets, or a net with more than kMaxNetGates gates.
std::string check_circuitdb(const tcircuitdb& db);

// Writes the four files of `db`.  Names are stored with at most 20
// characters, ended by a zero byte inside their field when shorter.
// Returns 0; ERR_FORMAT when check_circuitdb objects (its text goes to
// `why`); ERR_CREATE when a file cannot be created; ERR_WRITE when writing
// fails.
terr WriteCircuitDB(const tcircuitdb& db, const std::string& prefix, std::string* why = nullptr);
