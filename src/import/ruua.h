// The analysis model of a unit: the formal model plus what the import from a
// circuit database and the testability analysis need.
#pragma once

#include <string>

#include "import/descriptions.h"
#include "import/recfile.h"
#include "import/records.h"
#include "model/uua.h"

class truua : public tuua {
 public:
  virtual ~truua() = default;

  tidmap IPSI;  // element gate -> its element
  telset ATDR, ATRV, ATIR, ATOR, CTR, OBS, NOBS, NCTR, CTDR, OTRV;  // testability analysis
  texc exc;     // exception list
  tvhc vhc;     // element descriptions
  std::string fname;
  std::string foname;
  std::string fid;    // database number of the loaded database, in decimal
  std::string fdate;  // date text of the loaded database

  // Reads the element description file; `fels` counts the records read.
  // 0, 2 (cannot open) or 5 (syntax error).
  terr parsevhc(const std::string& fname, int& fels);
  // Reads the exception list; 0, 2 or 5.
  terr parseexc(const std::string& fname);

  // Builds the model from the four files of a circuit database (element,
  // gate, connection and index files).  0, 2, 5, 6 or 7.
  terr LoadUUA(const std::string& fprvname, const std::string& fbrnname, const std::string& fspjname,
               const std::string& fspiname, int& nprv, int& nbrn);
  // Entry for a second input format; reads nothing.
  terr LoadUUAv(const std::string& fveriname, int& nprv, int& nbrn);

  // Empties the model, the analysis sets, the descriptions and the exceptions.
  void clear();

  // Scores of the scan choice (testability analysis).
  virtual void makeSCORE() {}

 private:
  bool check_exc(const std::string& name) const;
  terr check_uuaconsist(trecfile& fprv, trecfile& fbrn, trecfile& fspj, trecfile& fspi);
  terr read_circ(trecfile& fprv, trecfile& fbrn, trecfile& fspj, trecfile& fspi, int& nprv, int& nbrn);
  terr read_element(trecfile& fprv, trecfile& fbrn, trecfile& fspj, trecfile& fspi, int& nprv, int& nbrn);
  bool read_con(trecfile& fspj, trecfile& fspi, tid from);
  terr findM(trecfile& fbrn, const tvhc::value_type& it, std::int64_t offs, int inn, int inoutn, int outn);
  bool getMend(const tvhc::value_type& it_vhc, const std::string& ins, std::string& outs) const;

  telset aux;  // every gate already seen in a connection's gate list
  tscore SCORE;
  tpenalty penalty;
};
