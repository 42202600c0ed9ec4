// Scan register choice (SCAN): first the registers that are the only test
// register of some register, then greedily the register that serves the
// most unserved registers, for controllability and then for observability.
//
// A phase whose best score is 0, or that has no candidate at all, stops:
// then no choice can serve another register, which happens only when the
// sets were not computed by the controllability step.  Choosing a register
// serves the keys that name it, taken from an inverse of TIR or TOR built
// once, instead of a walk of the whole map per choice.  Each greedy step
// scores the candidates afresh, since makeSCORE may be replaced: a phase
// costs O(steps × (candidates + sum of the set sizes) × log).
//
// This file defines makeSCORE, the first virtual operation of truua, and so
// holds the class's virtual table.
#include "analysis/id_groups.h"
#include "analysis/ruua.h"

namespace {

// SCORE[n] for every candidate n: the keys t of `sets` not yet in `served`
// whose set holds n.  O(|candidates| + sum of set sizes × log).
void score_candidates(tscore& score, const telset& candidates, const tidsetmap& sets, const telset& served) {
  score.clear();
  for (tid n : candidates) score.emplace_hint(score.end(), n, 0);
  for (const auto& [t, set] : sets) {
    if (served.contains(t)) continue;
    for (tid n : set) {
      const auto it = score.find(n);
      if (it != score.end()) ++it->second;
    }
  }
}

// One side of the choice, controllability or observability: the sets its
// two phases read and update.
struct tside {
  const tidsetmap& test_regs;  // TIR or TOR
  const telset& wanted;        // ATDR or ATRV
  telset& good;                // CTR or OBS
  telset& bad;                 // NCTR or NOBS
  telset& served;              // CTDR or OTRV
  tid_groups holders;          // for each register, the keys naming it

  void choose(tid e, telset& scan) {
    scan.insert(e);
    for (tid t : holders.of(e)) served.insert(t);
    good.insert(e);
    bad.erase(e);
  }

  // The registers that are the only test register of some key.
  void forced(telset& scan) {
    for (const auto& [t, set] : test_regs) {
      if (set.size() == 1 && bad.contains(*set.begin())) choose(*set.begin(), scan);
    }
  }
};

}  // namespace

void truua::makeSCORE() { score_candidates(SCORE, NCTR, TIR, CTDR); }

void truua::make_obs_score() { score_candidates(SCORE, NOBS, TOR, OTRV); }

tid truua::get_maxscore() const {
  if (SCORE.empty()) return 0;
  auto best = SCORE.begin();
  for (auto it = SCORE.begin(); it != SCORE.end(); ++it) {
    if (it->second > best->second) best = it;
  }
  return best->first;
}

void truua::addTDRs(tid el, const tidsetmap& LTIR, telset& LCTDR) const {
  for (const auto& [t, set] : LTIR) {
    if (set.contains(el)) LCTDR.insert(t);
  }
}

void truua::makeSCAN() {
  SCAN.clear();
  tside control{TIR, ATDR, CTR, NCTR, CTDR, holders_by_member(TIR)};
  tside observe{TOR, ATRV, OBS, NOBS, OTRV, holders_by_member(TOR)};

  // Greedy phase: `score` fills SCORE; stops when nothing more can be served.
  auto greedy = [this](tside& side, auto score) {
    while (side.served.size() < side.wanted.size()) {
      SCORE.clear();  // a replaced score that enters nothing ends the phase
      score();
      const auto best = SCORE.find(get_maxscore());
      if (best == SCORE.end() || best->second <= 0) break;
      side.choose(best->first, SCAN);
    }
  };

  control.forced(SCAN);
  greedy(control, [this] { makeSCORE(); });
  observe.forced(SCAN);
  greedy(observe, [this] { make_obs_score(); });
}
