// Where the elements and ports of a unit come from in the design.
//
// A circuit database and a model name elements and ports in at most 20
// characters, which loses most of what a designer would recognise
// ("$add$picorv32.v:12~1").  The import keeps, beside the database, the full
// name, the source location (file and line) and the signal of every element
// and port; this is the in-memory form of that record and the one place that
// turns an element or port number into the words a person reads.  Where no
// record is at hand (an absent file, an element the loop cutting inserted),
// the model's own names are used.
#pragma once

#include <string>
#include <unordered_map>

#include "model/uua.h"

// What the design says about one element or port.  Every field may be
// empty (line 0: no line known).
struct tsource_entry {
  std::string name;    // the full name, as the design or the synthesis made it
  std::string file;    // the source file, without directories
  int line = 0;        // the line in `file`
  std::string signal;  // the designer's signal, with its bits: "state[2]", "cnt[3:0]"
};

class tsource_names {
 public:
  const tsource_entry* element(tid id) const { return find(elements_, id); }
  const tsource_entry* port(tid id) const { return find(ports_, id); }
  void set_element(tid id, tsource_entry e) { elements_[id] = std::move(e); }
  void set_port(tid id, tsource_entry e) { ports_[id] = std::move(e); }
  bool empty() const { return elements_.empty() && ports_.empty(); }
  std::size_t elements() const { return elements_.size(); }
  std::size_t ports() const { return ports_.size(); }

 private:
  using tmap = std::unordered_map<tid, tsource_entry>;
  static const tsource_entry* find(const tmap& m, tid id) {
    const auto it = m.find(id);
    return it == m.end() ? nullptr : &it->second;
  }
  tmap elements_, ports_;
};

// "picorv32.v:1240", "picorv32.v" without a line, "" without a file.
std::string source_place(const tsource_entry& e);

// An element as a person reads it: its full name, and " at FILE:LINE" where
// the place is known ("$add at picorv32.v:1240", "cnt at counter.v:7");
// without an entry, its name in the model (ELN), or "element N" when it has
// none.
std::string element_label(const tuua& u, const tsource_names& names, tid element);

// A port likewise: its signal where known ("state[2]"), else its full name,
// else its name in the model (GN), else "port N".
std::string port_label(const tuua& u, const tsource_names& names, tid port);
