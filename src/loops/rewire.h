// Rewiring of the model around a register inserted into the connection from
// port1 to port2: port1 then drives the register's D input (newport1), its Q
// output (newport2) drives port2, its CLK input (newport3) joins the node of
// a clock port, and every path through the connection passes the register.
//
// The six steps (C, I, II, V, clock, RO with DELTA) touch only the pairs,
// nodes and paths of the ports concerned; indexes over the model find them,
// so that one cut costs about the size of what it changes: C, I and II by
// second port, V by port, the paths by first port, last port and the ports
// they pass.  Only the ends of the connections that may be cut are
// watched.  From the construction of a trewirer until finish_paths(), RO
// lacks the paths added by the cuts and still holds those they removed; until
// finish_connections(), C lacks the clock pairs that hold no watched port (no
// cut can meet them).
#pragma once

#include <ostream>
#include <vector>

#include "loops/clock_ports.h"
#include "loops/node_index.h"
#include "loops/paired_set.h"
#include "loops/path_store.h"
#include "loops/port_slots.h"
#include "model/uua.h"

// The cut connection (port1, port2) and the ports of the new register.
struct tcut {
  tid port1, port2;
  tid newport1, newport2, newport3;  // D, Q, CLK
};

class trewirer {
 public:
  // Builds the indexes for cuts of the connections `ends` (port1, port2,
  // port1, port2, ...: repetitions allowed): O(size of the model) once.
  trewirer(tuua& uua, const std::vector<tid>& ends);
  trewirer(const trewirer&) = delete;  // the indexes refer to watched_
  trewirer& operator=(const trewirer&) = delete;

  // Rewires the model for one cut, after the register and its ports have
  // been entered, printing the markers of the steps on `out`.
  void rewire(const tcut& cut, std::ostream& out);

  // Completes C: the model's RO stays as it was before the first cut, and
  // paths() writes the RO the cuts made (for writing the model at once).
  void finish_connections() { C_.flush(); }
  // Then puts the paths into the model's RO; the trewirer is spent.
  void finish_paths() { paths_.restore(uua_.RO); }
  // Or empties the model's RO; the trewirer is spent.
  void drop_paths() { uua_.RO.clear(); }
  tro_source& paths() { return paths_; }

 private:
  void connections(const tcut& cut);
  void derive(tpairedset& rel, const tcut& cut);
  void nodes(const tcut& cut, std::ostream& out);
  void clock(const tcut& cut);
  void paths(const tcut& cut);
  void add_one_step(const std::vector<tpathstore::tidx>& ids);
  using tids_it = std::vector<tpathstore::tidx>::const_iterator;
  struct tkeyed {
    std::uint64_t key;
    tpathstore::tidx e;
  };
  static unsigned step_threads(std::size_t n);
  static unsigned copy_threads(std::size_t n);
  template <bool kAtomic>
  void step_placed(tids_it first, tids_it last, std::vector<tkeyed>& unplaced);
  void step_keyed(const std::vector<tkeyed>& run, std::size_t from, std::size_t to);
  void in_ro_order(std::vector<tpathstore::tidx>& ids, std::ptrdiff_t second);
  void place_delta();
  // The DELTA entry of the key of entry `e` of RO through its place, or
  // nullptr when no place is known (or the entry there is erased).
  std::pair<const tpair, std::int32_t>* placed(tpathstore::tidx e);

  tuua& uua_;
  tportslots watched_;  // the ends of the connections that may be cut
  tpairedset C_, I_, II_;
  tnodeindex nodes_;
  tclockports clocks_;
  tpathstore paths_;
  // Scratch of add_one_step and in_ro_order, kept for their capacity.
  std::vector<tkeyed> keyed_;
  std::vector<std::pair<tpair, std::int32_t>> derived_;  // distances of a cut's copies
  // By entry, once a cut lengthens enough of RO's: the place of its key in
  // DELTA's base (see tflat_relation::base_place), or kNoPlace (not known
  // yet, or in DELTA's overlay).
  static constexpr std::uint32_t kNoPlace = UINT32_MAX;
  std::vector<std::uint32_t> delta_at_;
  std::size_t searched_ = 0;  // entries of RO lengthened so far
};
