// The analysis model of a unit: the formal model plus what the import from a
// circuit database (import/loader.h, import/descriptions.h) and the
// testability analysis need.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "import/descriptions.h"
#include "model/uua.h"

// The paths of a run shared out over processes stay with the processes that
// searched them (shard/sharded_paths.h): their number and the pairs of I
// with an edge-free path (edge_free.h), all that the later stages read of
// them.
struct tpaths_elsewhere {
  std::uint64_t paths = 0;
  tpairset edge_free;
};

class truua : public tuua {
  // Controllability scores of the scan choice; a derived class may replace
  // it.  Defined with the scan choice, which keeps the class's virtual table.
  virtual void makeSCORE();

 public:
  virtual ~truua() = default;

  tidmap IPSI;                                                      // element gate -> its element
  telset ATDR, ATRV, ATIR, ATOR, CTR, OBS, NOBS, NCTR, CTDR, OTRV;  // testability analysis
  texc exc;                                                         // exception list
  tvhc vhc;                                                         // element descriptions
  std::string fname;
  std::string foname;
  std::string fid;    // database number of the loaded database, in decimal
  std::string fdate;  // date text of the loaded database
  // The threads LoadUUA lays its work out for (up to four, each filling
  // other fields; from five on three of them fill elements, names and ports
  // while the others read the connections ahead, up to fifteen in all) and
  // findI searches with; 0: the thread budget (common/thread_budget.h;
  // LoadUUA: one for a small database).  No more than the budget run at
  // once: parts beyond it wait for a thread.  The model is the same
  // whatever the number.
  unsigned threads = 0;
  // The paths of a run shared out over processes, where they stay with
  // the processes that searched them and RO stays empty.
  std::optional<tpaths_elsewhere> paths_elsewhere;
  // The paths found: those of RO, or those held elsewhere.
  std::uint64_t path_count() const { return paths_elsewhere ? paths_elsewhere->paths : RO.size(); }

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

  // Testability analysis, in the order of a complete run.
  // Transparency paths: I, II, DELTA and RO from C and M; progress on `f`.
  void findI(std::ostream& f);
  // findI with another search of the same result, such as the one shared
  // out over processes (shard/sharded_paths.h).
  using tpaths_search = void (*)(truua& u, std::ostream& progress, tpenalty& penalty, unsigned threads);
  void findI(std::ostream& f, tpaths_search search);
  // Registers that reach each element input (TDR, ATDR) and are reached from
  // each element output (TRV, ATRV) over edge-free paths.
  void findTDR();
  void findTRV();
  // The first element port that is neither fed nor observed, or 0.
  tid check_testable();
  // Test input and test output registers (TIR, ATIR, TOR, ATOR).
  void findTIR();
  void findTOR();
  // Controllable and observable test registers.
  void makeCTR();
  void makeOBS();
  void makeCTDR(const telset& LATDR, const tidsetmap& LTIR, const telset& LCTR, telset& LCTDR);
  // Scan register choice (SCAN).
  void makeSCAN();
  // Transfer conditions of every element (MI).
  void makeMI();

 private:
  friend struct truua_probe;  // the analysis tests reach the private lookups

  bool check_exc(std::string_view name) const;
  bool getMend(const tvhc::value_type& it_vhc, const std::string& ins, std::string& outs) const;

  // Transparency paths.
  void get_smallest_delta(tid from, const telset& gates, tid& to, int& dist);
  bool is_invertor(tid port) const;
  bool exists_ro(tpair pair, const tsequence& seq) const;
  // Register access.
  void get_psi(int reg, const telset& filter, telset& gates) const;
  bool check_Mcond(int first, int second, const std::string& cond) const;
  bool check_Medgefree_path(const tpair& pair) const;
  bool exists_pair(tid f, const telset& s, const tpairset& p) const;
  void make_union(const tidsetmap& PARTS, telset& UNION) const;
  // Test registers.
  bool gate_issecond_inM(tid gate) const;
  bool gate_isfirst_inM(tid gate) const;
  // Controllability.
  telset get_diffset(const telset& S1, const telset& S2) const;
  // Scan choice.
  void make_obs_score();
  tid get_maxscore() const;
  void addTDRs(tid el, const tidsetmap& LTIR, telset& LCTDR) const;
  // Transfer conditions.
  tid gn2id(tid el, const std::string& gn) const;
  std::string subst_mset(tid el, const std::string& str) const;

  tscore SCORE;
  tpenalty penalty;
};
