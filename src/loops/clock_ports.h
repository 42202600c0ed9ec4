// The clock port that each inserted register joins: the smallest port of CI
// whose name (GN) is ck, clk or clock in any letter case.  The choice walks
// CI in ascending order and looks up the name of every port it passes with
// an indexing lookup; this class gives the same port and the same new empty
// names without the walk, from the ports of CI so named and the ports of CI
// without a name.
#pragma once

#include <string_view>

#include "model/uua.h"

// Whether `name` is ck, clk or clock in any letter case.
bool isclockname(std::string_view name);

class tclockports {
 public:
  // One walk over CI: O(|CI| log |GN|).
  explicit tclockports(const tuua& uua);

  // Takes in a change of `port`'s membership of CI or of its name.
  void refresh(const tuua& uua, tid port);

  // The chosen clock port, 0 when no port of CI has a clock name.  Every
  // port of CI before it (all of CI when there is none) that has no name
  // gets the empty name, as the walk's lookups give it.
  tid choose(tuua& uua);

 private:
  telset named_;    // ports of CI with a clock name
  telset unnamed_;  // ports of CI without an entry in GN
};
