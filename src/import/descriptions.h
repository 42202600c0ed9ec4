// Element descriptions and exception lists.
//
// The element description file says, per element type, whether its instances
// are registers or inverters and which input passes data to which output
// under which conditions:
//   element("MUX", 'C', [[["A","Y"],["S",0]], [["B","Y"],["S",1]]])
// The exception list names ports kept out of the data paths: "CLK" "RST"
#pragma once

#include <istream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "model/types.h"

using tmset = std::map<std::string, std::string>;  // control port -> condition text

// One transfer of an element type.
struct tms {
  std::string from;
  std::string to;
  tmset mset;
  friend bool operator==(const tms&, const tms&) = default;
};

using tmsv = std::vector<tms>;

// The description of one element type.
struct tels {
  bool isreg = false;
  bool isinv = false;
  tmsv msv;
  friend bool operator==(const tels&, const tels&) = default;
};

using tvhc = std::map<std::string, tels>;
using texc = std::set<std::string, std::less<>>;  // found by a view of a name, too
using tscore = std::map<tid, tid>;

// Reads the element description file into `vhc`, emptied first; `fels`
// counts the records read.  0, 2 (cannot open) or 5 (syntax error).
terr read_descriptions(const std::string& fname, tvhc& vhc, int& fels);
// Reads the exception list into `exc`, emptied first; 0, 2 or 5.
terr read_exceptions(const std::string& fname, texc& exc);

// The end of the first transfer of a description that starts at `ins`, or
// null.
const std::string* transfer_end(const tvhc::value_type& it_vhc, std::string_view ins);

// One transfer "[["from","to"],condition,...]" appended to `msv`.
bool get_msv(std::istream& f, tmsv& msv);
// One condition "["control",value]" entered into `ms.mset`.
bool get_ms(std::istream& f, tms& ms);

// A penalty value per identifier, 0 where none is set.
class tpenalty {
 public:
  void clear();
  int get(tid id) const;
  void set(tid id, int pen);

 private:
  tscore penalty;
};
