// The import's side of truua: the cell library's descriptions and
// exceptions, the database load and the emptying of the model, all on the
// import's functions.
#include "analysis/ruua.h"

#include "import/loader.h"

void truua::clear() {
  tuua::clear();
  for (telset* s : {&ATDR, &ATRV, &ATIR, &ATOR, &CTR, &OBS, &NOBS, &NCTR, &CTDR, &OTRV}) s->clear();
  IPSI.clear();
  SCORE.clear();
  exc.clear();
  vhc.clear();
  fname.clear();
  foname.clear();
}

terr truua::parsevhc(const std::string& fname, int& fels) { return read_descriptions(fname, vhc, fels); }

terr truua::parseexc(const std::string& fname) { return read_exceptions(fname, exc); }

terr truua::LoadUUA(const std::string& fprvname, const std::string& fbrnname, const std::string& fspjname,
                    const std::string& fspiname, int& nprv, int& nbrn) {
  return tdb_loader(*this, IPSI, fid, fdate, vhc, exc, threads).run(fprvname, fbrnname, fspjname, fspiname, nprv, nbrn);
}

terr truua::LoadUUAv(const std::string&, int&, int&) { return ERR_OK; }

bool truua::check_exc(std::string_view name) const { return exc.find(name) != exc.end(); }

bool truua::getMend(const tvhc::value_type& it_vhc, const std::string& ins, std::string& outs) const {
  const std::string* to = transfer_end(it_vhc, ins);
  if (to != nullptr) outs = *to;
  return to != nullptr;
}
