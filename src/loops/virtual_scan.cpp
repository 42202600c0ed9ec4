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
#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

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

class tvirtualscan {
 public:
  tvirtualscan(tuua& uua, tro& loopscut, std::ostream& out);
  void run();

 private:
  void scan_register(tid r);
  void visit(tindex processing);
  void step(tindex processing, std::uint32_t pos, bool forward);
  void close(tindex processing, std::uint32_t pos, bool forward, tchains::tchain c, std::uint32_t length);
  bool touches_register(std::uint32_t pos, bool forward) const;
  void enqueue(tindex el);

  tuua& uua_;
  tro& loopscut_;
  std::ostream& out_;
  const tportowners owners_;
  const troindex ro_;
  const telementpaths paths_;
  std::vector<tregports> regports_;  // per RO entry
  tlooprecorder recorder_;
  std::uint32_t vloops_ = 0;   // chains recorded
  std::uint32_t bvloops_ = 0;  // chains back at the register, recorded or not

  // State of the register being scanned; an element's entry counts only
  // when its stamp is the register's turn.
  tid r_ = 0;
  std::uint32_t turn_ = 0;
  telset setx_;
  std::priority_queue<tindex, std::vector<tindex>, std::greater<>> toprocess_;
  std::vector<std::uint32_t> queued_;     // in toprocess_
  std::vector<std::uint32_t> processed_;
  std::vector<std::uint32_t> reached_;    // pathfromreg has an entry
  std::vector<tchains::tchain> pathfromreg_;
  tchains chains_;
  tsequence pomseq_;
};

tvirtualscan::tvirtualscan(tuua& uua, tro& loopscut, std::ostream& out)
    : uua_(uua),
      loopscut_(loopscut),
      out_(out),
      owners_(uua.PSI),
      ro_(uua.RO),
      paths_(uua.PSI, ro_, owners_),
      recorder_(loopscut),
      queued_(paths_.size()),
      processed_(paths_.size()),
      reached_(paths_.size()),
      pathfromreg_(paths_.size(), tchains::kEmpty) {
  auto isregport = [this](tid p) { return uua_.R.contains(owners_.owner(p)); };
  regports_.resize(ro_.entries().size());
  for (std::size_t i = 0; i < regports_.size(); ++i) {
    const tsequence& seq = *ro_.entries()[i].seq;
    if (seq.empty()) continue;
    tregports& rp = regports_[i];
    rp.first = isregport(seq.front());
    rp.last = isregport(seq.back());
    for (std::size_t k = 1; k + 1 < seq.size() && !rp.inner; ++k) rp.inner = isregport(seq[k]);
  }
}

void tvirtualscan::run() {
  out_ << "Scanning circuit for virtual loops...\n";
  for (tid r : uua_.R) scan_register(r);
  out_ << "done.\n# of nonbreakable virtual loops: " << vloops_ << "/" << bvloops_ << "\n";
  for (const auto& [key, seq] : loopscut_) {
    out_ << "LC(" << key.f << "," << key.s << "/";
    print_ports(out_, seq);
    out_ << ")\n";
  }
}

void tvirtualscan::scan_register(tid r) {
  r_ = r;
  ++turn_;
  chains_.clear();
  setx_ = uua_.PSI[r];  // creates an empty entry for a register without one
  // A register PSI did not hold when the index was built has no ports, so
  // no entry starts its search.
  const tindex start = paths_.index(r);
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
void tvirtualscan::enqueue(tindex el) {
  if (queued_[el] == turn_ || processed_[el] == turn_) return;
  queued_[el] = turn_;
  toprocess_.push(el);
}

void tvirtualscan::visit(tindex processing) {
  for (const telementpaths::tstep& st : paths_.steps(processing)) {
    const troindex::tentry& e = ro_.entries()[st.entry];
    if (e.key.f == e.key.s) continue;
    if (e.seq->size() == 2 && setx_.contains(e.key.f) && setx_.contains(e.key.s)) continue;
    if (st.forward) step(processing, st.entry, true);
    if (st.backward) step(processing, st.entry, false);
  }
}

// A path touches a register when a port it examines (all but the first
// forward, all but the last backward) belongs to a register, unless that
// port is the far end and a port of the register scanned.
bool tvirtualscan::touches_register(std::uint32_t pos, bool forward) const {
  const tsequence& seq = *ro_.entries()[pos].seq;
  if (seq.size() < 2) return false;
  const tregports& rp = regports_[pos];
  if (rp.inner) return true;
  return forward ? rp.last && !setx_.contains(seq.back()) : rp.first && !setx_.contains(seq.front());
}

void tvirtualscan::step(tindex processing, std::uint32_t pos, bool forward) {
  if (touches_register(pos, forward)) return;
  const troindex::tentry& e = ro_.entries()[pos];
  // The lookup gives an element without a chain the empty one for good.
  if (reached_[processing] != turn_) {
    reached_[processing] = turn_;
    pathfromreg_[processing] = tchains::kEmpty;
  }
  const tchains::tchain c = pathfromreg_[processing];
  const auto length = static_cast<std::uint32_t>(chains_.length(c) + e.seq->size());
  if (setx_.contains(forward ? e.key.s : e.key.f)) {
    close(processing, pos, forward, c, length);
    return;
  }
  const tindex pomelement = forward ? paths_.owner_last(pos) : paths_.owner_first(pos);
  if (pomelement == telementpaths::kNone) return;
  enqueue(pomelement);
  if (length % 2 == 0 && reached_[pomelement] != turn_) {
    reached_[pomelement] = turn_;
    pathfromreg_[pomelement] = chains_.extend(c, pos, *e.seq, !forward);
  }
}

void tvirtualscan::close(tindex processing, std::uint32_t pos, bool forward, tchains::tchain c,
                         std::uint32_t length) {
  const troindex::tentry& e = ro_.entries()[pos];
  const tsequence& seq = *e.seq;
  const tid far = forward ? e.key.s : e.key.f;
  tid pathfromport = forward ? e.key.f : e.key.s;
  tid pompathport = -1;
  if (c != tchains::kEmpty) {
    pathfromport = chains_.first(c);
    pompathport = chains_.last(c);
  }
  // The path must not leave through the port the chain came in by; an empty
  // path has no port to test.
  const bool newway = seq.empty() || (forward ? seq.front() : seq.back()) != pompathport;
  if (e.key.s != pathfromport && uua_.OUTP.contains(pathfromport) && uua_.INP.contains(far) && newway &&
      length % 2 == 0) {
    pomseq_.clear();
    chains_.spell(c, ro_, pomseq_);
    if (forward) {
      pomseq_.insert(pomseq_.end(), seq.begin(), seq.end());
    } else {
      pomseq_.insert(pomseq_.end(), seq.rbegin(), seq.rend());
    }
    recorder_.record(tpair{pathfromport, far}, pomseq_);
    out_ << "R" << r_ << " E" << paths_.element(processing) << (forward ? " -> RO>(" : " -> revRO>(")
         << pathfromport << "," << far << "):";
    print_ports(out_, pomseq_);
    out_ << ";\n";
    ++vloops_;
  }
  ++bvloops_;
}

}  // namespace

void scan_virtual_loops(tuua& uua, tro& loopscut, std::ostream& out) { tvirtualscan(uua, loopscut, out).run(); }
