// Virtual-loop scan: from each register, a search over the elements reached
// by chaining RO paths, forward or reversed, that records each chain coming
// back to the register.
//
// The elements of one register are visited smallest id first (a binary heap
// over the elements numbered in id order).  A visited element walks only
// the RO entries at its own ports (telementpaths) instead of the whole of
// RO; the owner of each entry's ends and the register ports on each path
// are found once for all registers, leaving only the ends that may belong
// to the register scanned to test per step; the per-register state is kept
// in arrays stamped with the register's turn, so nothing is cleared between
// registers; the chains kept for the elements are links (tchains).  Cost
// O(|RO| log |RO|) to build, then per register O(the RO entries at the
// elements it reaches, times log of the heap and of |PSI[r]|), plus the
// length of the loops printed.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <sstream>
#include <string>
#include <vector>

#include "common/in_order.h"
#include "common/memory_limit.h"
#include "common/parts.h"
#include "common/split_sizes.h"
#include "loops/chains.h"
#include "loops/element_paths.h"
#include "loops/loop_recorder.h"
#include "loops/port_list.h"
#include "loops/port_owners.h"
#include "loops/ro_index.h"
#include "loops/scans.h"

namespace {

using tindex = telementpaths::tindex;

// Register ports on one RO path.
struct tregports {
  bool inner = false;  // at a position strictly between the ends
  bool first = false;  // the first port
  bool last = false;   // the last port
};

// Registers are searched by several threads when the model is large enough
// (kScanSharedFrom) to pay for each thread's arrays; what each search found
// is then taken over in register order, so the transcript and the cut list
// are those of one search after the other.  The indexes they share are
// built by as many.
unsigned index_threads(const tuua& uua) { return threads_for(uua.RO.size(), kScanSharedFrom, kMostScanThreads); }

// What the model's indexes give every register's search; read only while
// the registers are searched.
struct tshared {
  tshared(tuua& uua, unsigned threads)
      : uua(uua), owners(uua.PSI), ro(uua.RO), paths(uua.PSI, ro, owners, threads), regports(ro.entries().size()) {
    const tportowners::tmarks registers = owners.mark(uua.R);
    auto isregport = [&](tid p) { return owners.owned_by(registers, p); };
    run_ranges(threads, regports.size(), [&](unsigned, std::size_t from, std::size_t to) {
      tsequence seq;
      for (std::size_t i = from; i < to; ++i) {
        ro.spell(static_cast<std::uint32_t>(i), seq);
        if (seq.empty()) continue;
        tregports& rp = regports[i];
        rp.first = isregport(seq.front());
        rp.last = isregport(seq.back());
        for (std::size_t k = 1; k + 1 < seq.size() && !rp.inner; ++k) rp.inner = isregport(seq[k]);
      }
    });
  }

  const tuua& uua;
  const tportowners owners;
  const troindex ro;
  const telementpaths paths;
  std::vector<tregports> regports;  // per RO entry
};

// What one register's search found: its lines of the transcript and its
// loops, in the order found.
struct tfound {
  std::string text;
  std::vector<std::pair<tpair, tsequence>> loops;
  std::uint32_t vloops = 0;   // chains recorded
  std::uint32_t bvloops = 0;  // chains back at the register, recorded or not
};

// The search from one register at a time.  The state of the register being
// searched is kept in arrays stamped with the register's turn: an element's
// entry counts only when its stamp is the turn, so nothing is cleared
// between registers.
class tsearcher {
 public:
  explicit tsearcher(const tshared& sh)
      : sh_(sh),
        queued_(sh.paths.size()),
        processed_(sh.paths.size()),
        reached_(sh.paths.size()),
        pathfromreg_(sh.paths.size(), tchains::kEmpty) {}

  // `ports` is PSI of `r`.
  void scan_register(tid r, const telset& ports, tfound& found);

 private:
  void visit(tindex processing);
  void step(tindex processing, std::uint32_t pos, bool forward);
  void close(tindex processing, std::uint32_t pos, bool forward, tchains::tchain c, std::uint32_t length);
  bool touches_register(std::uint32_t pos, bool forward) const;
  void enqueue(tindex el);

  const tshared& sh_;
  tfound* found_ = nullptr;
  tid r_ = 0;
  std::uint32_t turn_ = 0;
  const telset* setx_ = nullptr;
  std::priority_queue<tindex, std::vector<tindex>, std::greater<>> toprocess_;
  std::vector<std::uint32_t> queued_;  // in toprocess_
  std::vector<std::uint32_t> processed_;
  std::vector<std::uint32_t> reached_;  // pathfromreg has an entry
  std::vector<tchains::tchain> pathfromreg_;
  tchains chains_;
  tsequence pomseq_;
  tsequence seq_;  // of the path that closes a chain
};

void tsearcher::scan_register(tid r, const telset& ports, tfound& found) {
  found_ = &found;
  r_ = r;
  ++turn_;
  chains_.clear();
  setx_ = &ports;
  // A register PSI did not hold when the index was built has no ports, so
  // no entry starts its search.
  const tindex start = sh_.paths.index(r);
  if (start == telementpaths::kNone) return;
  reached_[start] = turn_;
  pathfromreg_[start] = tchains::kEmpty;
  enqueue(start);
  while (!toprocess_.empty()) {
    const tindex processing = toprocess_.top();
    toprocess_.pop();
    queued_[processing] = 0;
    if (processed_[processing] == turn_) continue;
    visit(processing);
    processed_[processing] = turn_;
  }
}

// Puts an element on toprocess, where it is held once; an element already
// visited would be taken off again unvisited, so it is not put on at all.
void tsearcher::enqueue(tindex el) {
  if (queued_[el] == turn_ || processed_[el] == turn_) return;
  queued_[el] = turn_;
  toprocess_.push(el);
}

void tsearcher::visit(tindex processing) {
  for (const telementpaths::tstep& st : sh_.paths.steps(processing)) {
    const troindex::tentry& e = sh_.ro.entries()[st.entry];
    if (e.key.f == e.key.s) continue;
    if (e.size == 2 && setx_->contains(e.key.f) && setx_->contains(e.key.s)) continue;
    if (st.forward) step(processing, st.entry, true);
    if (st.backward) step(processing, st.entry, false);
  }
}

// A path touches a register when a port it examines (all but the first
// forward, all but the last backward) belongs to a register, unless that
// port is the far end and a port of the register scanned.
bool tsearcher::touches_register(std::uint32_t pos, bool forward) const {
  const troindex::tentry& e = sh_.ro.entries()[pos];
  if (e.size < 2) return false;
  const tregports& rp = sh_.regports[pos];
  if (rp.inner) return true;
  return forward ? rp.last && !setx_->contains(e.last) : rp.first && !setx_->contains(e.first);
}

void tsearcher::step(tindex processing, std::uint32_t pos, bool forward) {
  if (touches_register(pos, forward)) return;
  const troindex::tentry& e = sh_.ro.entries()[pos];
  // The lookup gives an element without a chain the empty one for good.
  if (reached_[processing] != turn_) {
    reached_[processing] = turn_;
    pathfromreg_[processing] = tchains::kEmpty;
  }
  const tchains::tchain c = pathfromreg_[processing];
  const auto length = static_cast<std::uint32_t>(chains_.length(c) + e.size);
  if (setx_->contains(forward ? e.key.s : e.key.f)) {
    close(processing, pos, forward, c, length);
    return;
  }
  const tindex pomelement = forward ? sh_.paths.owner_last(pos) : sh_.paths.owner_first(pos);
  if (pomelement == telementpaths::kNone) return;
  enqueue(pomelement);
  if (length % 2 == 0 && reached_[pomelement] != turn_) {
    reached_[pomelement] = turn_;
    pathfromreg_[pomelement] = chains_.extend(c, pos, e, !forward);
  }
}

void tsearcher::close(tindex processing, std::uint32_t pos, bool forward, tchains::tchain c, std::uint32_t length) {
  const troindex::tentry& e = sh_.ro.entries()[pos];
  const tid far = forward ? e.key.s : e.key.f;
  tid pathfromport = forward ? e.key.f : e.key.s;
  tid pompathport = -1;
  if (c != tchains::kEmpty) {
    pathfromport = chains_.first(c);
    pompathport = chains_.last(c);
  }
  // The path must not leave through the port the chain came in by; an empty
  // path has no port to test.
  const bool newway = e.size == 0 || (forward ? e.first : e.last) != pompathport;
  if (e.key.s != pathfromport && sh_.uua.OUTP.contains(pathfromport) && sh_.uua.INP.contains(far) && newway &&
      length % 2 == 0) {
    pomseq_.clear();
    chains_.spell(c, sh_.ro, pomseq_);
    sh_.ro.spell(pos, seq_);
    const tsequence& seq = seq_;
    if (forward) {
      pomseq_.insert(pomseq_.end(), seq.begin(), seq.end());
    } else {
      pomseq_.insert(pomseq_.end(), seq.rbegin(), seq.rend());
    }
    std::ostringstream line;
    line << "R" << r_ << " E" << sh_.paths.element(processing) << (forward ? " -> RO>(" : " -> revRO>(") << pathfromport
         << "," << far << "):";
    print_ports(line, pomseq_);
    line << ";\n";
    found_->text += line.str();
    found_->loops.emplace_back(tpair{pathfromport, far}, pomseq_);
    ++found_->vloops;
  }
  ++found_->bvloops;
}

void search_all(const tshared& sh, const std::vector<tid>& regs, const std::vector<const telset*>& ports,
                const std::function<void(tfound&)>& take) {
  const std::size_t n = regs.size();
  // Threads up to kMostScanThreads, as the budget allows.  Each searcher
  // holds four numbers for every path it may follow, so the searchers
  // beyond two may take together no more than a quarter of what the memory
  // limit leaves.
  std::uint64_t threads = 1;
  if (n >= 2 && sh.ro.entries().size() >= kScanSharedFrom) {
    const std::uint64_t limit = memory_limit(), held = resident_bytes();
    const std::uint64_t spare = limit > held ? (limit - held) / 4 : 0;
    const std::uint64_t per_searcher = std::uint64_t{sh.paths.size()} * 4 * sizeof(std::uint32_t) + 1;
    threads = std::min<std::uint64_t>({thread_budget(), kMostScanThreads, n, 2 + spare / per_searcher});
  }
  if (threads == 1) {
    tsearcher s(sh);
    for (std::size_t i = 0; i < n; ++i) {
      tfound f;
      s.scan_register(regs[i], *ports[i], f);
      take(f);
    }
    return;
  }
  // Each thread takes the next register not taken; the calling thread also
  // hands the results over in order as they are complete.  A register's
  // search may take long: the others are found well ahead meanwhile.
  const auto t = static_cast<unsigned>(threads);
  tin_order<tfound> order(n, {.threads = t, .window = 64 * std::size_t{t}});
  order.run([&] { return std::make_unique<tsearcher>(sh); },
            [&](std::unique_ptr<tsearcher>& s, std::size_t i, tfound& f) {
              f = tfound{};
              s->scan_register(regs[i], *ports[i], f);
            },
            [&](std::size_t, tfound& f) {
              take(f);
              f = tfound{};
              return true;
            });
}

}  // namespace

void scan_virtual_loops(tuua& uua, tro& loopscut, std::ostream& out) {
  const tshared sh(uua, index_threads(uua));
  tlooprecorder recorder(loopscut);
  out << "Scanning circuit for virtual loops...\n";
  // PSI gets an empty entry for a register without one, as the search of
  // each register asks for its ports.
  std::vector<tid> regs(uua.R.begin(), uua.R.end());
  for (tid r : regs) uua.PSI[r];
  std::vector<const telset*> ports;  // taken once PSI no longer changes
  ports.reserve(regs.size());
  for (tid r : regs) ports.push_back(&uua.PSI.at(r));
  std::uint32_t vloops = 0, bvloops = 0;
  search_all(sh, regs, ports, [&](tfound& f) {
    out << f.text;
    for (const auto& [key, seq] : f.loops) recorder.record(key, seq);
    vloops += f.vloops;
    bvloops += f.bvloops;
  });
  out << "done.\n# of nonbreakable virtual loops: " << vloops << "/" << bvloops << "\n";
  for (const auto& [key, seq] : loopscut) {
    out << "LC(" << key.f << "," << key.s << "/";
    print_ports(out, seq);
    out << ")\n";
  }
}
