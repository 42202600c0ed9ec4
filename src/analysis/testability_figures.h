// How testable a unit is, in figures: the share of element ports that data
// can reach from a primary input or a register and that can be seen at a
// primary output or a register, the share of test registers that are
// controllable and observable and of the registers they serve, and the
// ports that fail, grouped by cause and by where they come from in the
// design.
//
// The port figures count what the testability verdict (check_testable)
// counts: every element input (INP) and every element output (OUTP) that
// belongs to no register; a bidirectional port counts on both sides.  An
// input is fed when a primary input reaches it in I or a register reaches
// it over an edge-free path (TDR); an output is observed when it reaches a
// primary output in I or a register over an edge-free path (TRV).
//
// The figures read only relations that a model file holds (PSI or IPSI, I,
// PI, PO, TDR, TRV, TIR, TOR), so they are the same for a unit analysed now
// and for the model written from it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/ruua.h"
#include "names/source_names.h"

// N of M.
struct tshare {
  std::size_t n = 0, of = 0;
  friend bool operator==(const tshare&, const tshare&) = default;
};

// "N of M (p %)", N and M with digits grouped by thousands ("1,137"): p with one decimal, rounded to the nearest,
// except that it reads 100.0 only when N is M and 0.0 only when N is 0 (99.96 % shows as 99.9 %, 0.04 % as 0.1 %); "0
// of 0" without a percentage.
std::string share_text(tshare s);
// p alone, as above ("99.9 %"); "-" for 0 of 0.
std::string percent_text(tshare s);
// The change from `before` to `after` in percentage points, one decimal
// rounded to the nearest, a change too small for it shown as 0.1: "+12.5
// points", "-0.1 points", "0" for none; "-" when a side has nothing to count.
std::string share_change_text(tshare before, tshare after);

// Why a port fails.  The first two are the causes the verdict names; the
// other two are ports the verdict counts as fed or observed, but only
// through registers that no controllable (observable) test register serves
// and that are not scanned.
enum class tport_cause {
  unfed,             // an input: no primary input, no register
  unobserved,        // an output: no primary output, no register
  fed_by_unserved,   // an input fed only by registers of ATDR not in CTDR, none scanned
  read_by_unserved,  // an output read only by registers of ATRV not in OTRV, none scanned
};
// "fed by no primary input and no register" and the like.
const char* cause_words(tport_cause c);

// Ports of one cause that come from one place: a source line and signal
// where the names record knows them, else an element type, else an element.
struct tport_group {
  tport_cause cause = tport_cause::unfed;
  std::string where;       // "counter.v:7, signal cnt", "type $add", "element 7 (u7)"
  std::vector<tid> ports;  // ascending
  // For the last two causes: the register (of the ports' TDR or TRV) that
  // most of them name, whose scan would make them controllable
  // (observable); 0 otherwise.  Ties: the lowest number.
  tid suggested = 0;
  friend bool operator==(const tport_group&, const tport_group&) = default;
};

struct ttestability_figures {
  bool ports_known = false;      // register access (TDR, TRV) was computed
  bool registers_known = false;  // test registers (TIR, TOR) were computed
  tshare fed_inputs, observed_outputs;
  // Of register_classes(): scanning makes a register controllable and
  // observable, which these figures leave out; SCAN counts for the groups.
  tshare controllable;  // CTR of ATIR
  tshare observable;    // OBS of ATOR
  tshare fed_served;    // CTDR of ATDR
  tshare read_served;   // OTRV of ATRV
  // Most ports first; ties by cause in the order above, then by `where`.
  std::vector<tport_group> groups;
  std::size_t failing_ports = 0;  // in all groups
  friend bool operator==(const ttestability_figures&, const ttestability_figures&) = default;
};

// The test registers and what they serve, as the scan stage classifies them
// before it chooses scan registers (the choice adds each register it picks
// to CTR or OBS): computed from TDR, TRV, TIR, TOR, I, PI, PO and IPSI
// alone, so the same for a unit analysed now and for its model file.
struct tregister_classes {
  telset ATDR, ATRV, ATIR, ATOR;  // the unions of TDR, TRV, TIR, TOR
  telset CTR, OBS, CTDR, OTRV;    // as makeCTR, makeOBS and makeCTDR make them
};
tregister_classes register_classes(const truua& u);

// IPSI from PSI, for a model read from its file (which has no IPSI); an
// IPSI already there stays.
void fill_owners(truua& u);

// The figures of `u`.  `ports_known`, `registers_known`: which stages ran
// (a unit without registers has an empty TDR either way).  Needs IPSI.
// `names` may be empty.
ttestability_figures testability_figures(const truua& u, const tsource_names& names, bool ports_known,
                                         bool registers_known);

// How many groups the summary and the report list.
inline constexpr std::size_t kListedGroups = 5;

// The figures as the summary of `ufm analyse` prints them: one line per
// figure, then at most `listed` groups and "and K more groups (P ports)",
// each line indented by `indent`.
void print_figures(const truua& u, const tsource_names& names, const ttestability_figures& f, std::ostream& out,
                   const std::string& indent = "  ", std::size_t listed = kListedGroups);

// A group's line: "12 ports fed by no primary input and no register: type
// $add" and, with a suggestion, "; scanning register 5 (r5) would serve them".
std::string group_words(const truua& u, const tsource_names& names, const tport_group& g);
