// The nets of V searched by port: the answers of GetNode without walking V.
// Every port of every node is kept as a (port, node) pair, so the first node
// of a port in ascending node order is the first pair of that port.  Every
// change of V goes through this class so that the two stay equal.
#pragma once

#include <initializer_list>

#include "model/types.h"

class tnodeindex {
 public:
  // One walk over V: O(N log N) for N ports on nodes, counted with repetition.
  explicit tnodeindex(tidsetmap& V);

  // The smallest node whose port set holds `port`, 0 when none does: O(log N).
  tid node_of(tid port) const;

  // Adds `port` to the existing node `node`.
  void add(tid node, tid port);
  // Removes `port` from the existing node `node`.
  void remove(tid node, tid port);
  // Makes a node of `ports` with the greatest node key plus 1 (1 when V is
  // empty) and returns that key; the caller makes sure that the key fits.
  tid add_node(std::initializer_list<tid> ports);

 private:
  tidsetmap& V_;
  tpairset nodes_;  // (port, node) for each port of each node
};
