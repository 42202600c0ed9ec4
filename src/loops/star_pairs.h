// Pairs that join a port, the centre, both ways with every port of a set, as
// the clock of each inserted register is wired to every port of its node.
// They are kept as the centre and the list of ports until they are merged
// into a pair set in one ascending pass; the sorted order comes from the
// structure (pairs of one centre are already sorted; the reverse pairs are
// put in order by a counting sort over the ports), not from a comparison
// sort of all pairs.
#pragma once

#include <cstddef>
#include <vector>

#include "model/types.h"

class tstarpairs {
 public:
  // Starts a new star around `centre`.
  void start(tid centre);
  // Adds (centre, port) and (port, centre) for the current star's centre;
  // the ports of one star come in ascending order.
  void add(tid port) { ports_.push_back(port); }

  // Merges every pair into `set`: O(|set| + k) for k pairs, with ports in a
  // range of about k or less; O(k log k) more otherwise.  Leaves no pairs.
  void merge_into(tpairset& set);

 private:
  struct tstar {
    tid centre;
    std::size_t begin, end;  // its ports in ports_
  };
  std::vector<tpair> forward() const;
  std::vector<tpair> reverse() const;

  std::vector<tstar> stars_;
  std::vector<tid> ports_;
};
