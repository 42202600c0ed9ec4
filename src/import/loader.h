// The load of a circuit database into a model: the element file's circuit
// record and element records, their gates, and for every gate the gate list
// of its connection.  A worker of one load holds what the load needs while
// it runs (the gates seen, the connection records taken whole) and fills
// the model and the import's data beside it: the element descriptions and
// the exception list say which elements are registers or inverters, which
// transfers they make and which ports stay out of the data paths.
//
//   tdb_loader load(u, IPSI, fid, fdate, vhc, exc, 0);
//   int nprv = 0, nbrn = 0;
//   if (load.run(files.prv, files.brn, files.spj, files.spi, nprv, nbrn) != ERR_OK) ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/descriptions.h"
#include "import/gate_lists.h"
#include "import/recfile.h"
#include "import/records.h"
#include "import/seen_set.h"
#include "model/uua.h"

class tdb_loader {
 public:
  // The load fills `u`'s E, ELN, ELT, R, INV, M, PSI, PI, PO, GN, INP, OUTP,
  // CI, P, WIDTH, C, V and name, and `IPSI` (element gate -> its element),
  // `fid` (the database number, in decimal) and `fdate` (the date text of
  // the database); it reads `vhc` and `exc`.  `threads`: up to four, each
  // filling other fields; from five on three of them fill elements, names
  // and ports while the others read the connections ahead, up to fifteen in
  // all; 0: as many as there are cores, one for a small database.  The model
  // is the same whatever the number.
  tdb_loader(tuua& u, tidmap& IPSI, std::string& fid, std::string& fdate, const tvhc& vhc, const texc& exc,
             unsigned threads)
      : u(u), IPSI(IPSI), fid(fid), fdate(fdate), vhc(vhc), exc(exc), threads(threads) {}

  // Builds the model from the four files of a circuit database (element,
  // gate, connection and index files).  0, 2, 5, 6 or 7; `nprv` and `nbrn`
  // count the element records and gates read.
  terr run(const std::string& fprvname, const std::string& fbrnname, const std::string& fspjname,
           const std::string& fspiname, int& nprv, int& nbrn);

 private:
  // A large database is read by several threads at once, each reading it
  // the same way but filling only some of the fields: `fill` says which
  // (the bits below).  One of them, kChecks, makes every check of the
  // records; the others trust the database and skip what only checks need
  // (the connection records of a thread that fills neither C nor V, the
  // transfer search of one that does not fill M).  On a sound database all
  // of them read the same records and stop at the same place; where one did
  // not stop where the checking one did, the database is read once more by
  // one thread.  With the connections read ahead (tgate_lists), C and V are
  // made from the lists read, and the checking share reads no connection
  // that was read ahead whole.
  static constexpr unsigned kFillElements = 1;  // E, ELN, ELT, R, INV, M, PSI, PI, PO; name, fid, fdate
  static constexpr unsigned kFillNames = 2;     // GN
  static constexpr unsigned kFillPorts = 4;     // INP, OUTP, CI, P, WIDTH, IPSI
  static constexpr unsigned kFillWires = 8;     // C
  static constexpr unsigned kFillNets = 16;     // V (and aux)
  static constexpr unsigned kChecks = 32;
  static constexpr unsigned kFillAll = 63;

  // The fields a load fills; nothing else is touched.
  void clear_loaded();
  unsigned load_threads(std::int64_t gates) const;
  static std::vector<unsigned> fill_shares(unsigned threads);
  // With `ahead` (only for a share that fills neither C nor V), a gate
  // whose connection was read ahead is not read again.
  // For a format error, `place` names the file and the record that failed
  // ("b.brn, record 9: past the end of the file (8 records), reached from
  // b.prv, record 2").
  terr load_part(const trecfile& prv, const trecfile& brn, const trecfile& spj, const trecfile& spi, unsigned fill,
                 int& nprv, int& nbrn, std::string& place, tgate_lists::tcursor* ahead = nullptr);
  // The place of the failure of the first failed of the four files.
  std::string failed_record(const trecfile* const (&files)[4], int nprv) const;
  // C's pairs of gate `from` and the sorted gate list [b, e).
  void add_wires(tid from, const tid* b, const tid* e);
  void fill_wires(const tgate_lists& lists);
  void fill_nets(const tgate_lists& lists);
  terr check_uuaconsist(trecfile& fprv, trecfile& fbrn, trecfile& fspj, trecfile& fspi, unsigned fill);
  terr read_circ(trecfile& fprv, trecfile& fbrn, trecfile& fspj, trecfile& fspi, int& nprv, int& nbrn, unsigned fill,
                 tgate_lists::tcursor* ahead);
  terr read_element(trecfile& fprv, trecfile& fbrn, trecfile& fspj, trecfile& fspi, int& nprv, int& nbrn, unsigned fill,
                    tgate_lists::tcursor* ahead);
  bool read_con(trecfile& fspj, trecfile& fspi, tid from, unsigned fill);
  // A net's entry in V and aux for gate `from` and its connection's gate
  // list [b, e), whole (`whole`) or cut short; `rec` is the connection
  // record's number.
  void note_net(tid from, const tid* b, const tid* e, bool whole, std::int64_t rec);
  terr findM(trecfile& fbrn, const tvhc::value_type& it, std::int64_t offs, int inn, int inoutn, int outn,
             unsigned fill);

  tuua& u;
  tidmap& IPSI;
  std::string& fid;
  std::string& fdate;
  const tvhc& vhc;
  const texc& exc;
  const unsigned threads;
  std::string names_[4];  // the files of the load in the order prv, brn, spj, spi

  tseenset aux;  // every gate already seen in a connection's gate list
  // The connection records, by number, whose whole gate list is in aux
  // already, so that a net read again through another gate adds nothing.
  std::vector<bool> lists_in_aux;
};
