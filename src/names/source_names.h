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

#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/picture.h"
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
  // The ids with entries, ascending.
  std::vector<tid> element_ids() const { return ids(elements_); }
  std::vector<tid> port_ids() const { return ids(ports_); }

 private:
  using tmap = std::unordered_map<tid, tsource_entry>;
  static const tsource_entry* find(const tmap& m, tid id) {
    const auto it = m.find(id);
    return it == m.end() ? nullptr : &it->second;
  }
  static std::vector<tid> ids(const tmap& m);
  tmap elements_, ports_;
};

// "picorv32.v:1240", "picorv32.v" without a line, "" without a file.
std::string source_place(const tsource_entry& e);

// An element as a person reads it: its full name, and " at FILE:LINE" where
// the place is known ("$add at picorv32.v:1240", "cnt at counter.v:7");
// without an entry, its name in the model (ELN), or "element N" when it has
// none.  A name the synthesis made up (starting with "$") gives way to the
// signal the element drives where one is known ("state at counter.v:7"),
// and otherwise, when it only repeats the place, to its head
// ("$add$./picorv32.v:1240$679" -> "$add at picorv32.v:1240").
std::string element_label(const tuua& u, const tsource_names& names, tid element);

// A port likewise: its signal where known ("state[2]"), else its full name,
// else its name in the model (GN), else "port N".
std::string port_label(const tuua& u, const tsource_names& names, tid port);

// What follows an element's or a port's number in a message or a table,
// inside the parentheses: for an element its label where the design is
// known, else its name in the model ("inc at counter.v:5", "inc"); for a
// port its name in the model and, where the design tells more, its label
// ("B, state[2]", "B").  "" when nothing is known.
std::string element_words(const tuua& u, const tsource_names& names, tid element);
std::string port_words(const tuua& u, const tsource_names& names, tid port);

// The node words of a picture (model/picture.h) from `names`: elements by
// element_words, unit ports by their labels; no functions when `names` is
// empty.  Both must outlive the result.
tpicture_labels picture_labels(const tuua& u, const tsource_names& names);

// The names file PREFIX.names beside a circuit database (and OUT.names
// beside a model OUT.ufm): a header line "ufm-names 1", then one line per
// element ("E") and per port ("P") with six fields separated by tabs:
//
//   E	7	$add$./picorv32.v:1240$679	picorv32.v	1240	alu_out[31:0]
//   P	21	B	counter.v	3	state[2]
//
// kind, id (the element or gate number), full name, file, line (0: none),
// signal.  In the text fields a backslash, a tab, a line feed and a
// carriage return are written "\\", "\t", "\n" and "\r", and every other
// control character "\xHH", so that any name survives.

// The name of the names file that goes with a model file or a database
// prefix: X.ufm -> X.names, PREFIX -> PREFIX.names.
std::string names_file_for(const std::string& model_or_prefix);

// Writes `names` to `path` through a safe output (common/safe_output.h),
// elements then ports, each by ascending id.  False with the reason in
// `why` when the file cannot be written.
bool write_source_names(const tsource_names& names, const std::string& path, std::string& why);

// The outcome of reading a names file.
enum class tnames_read { ok, absent, bad };

// Reads `path` into `names`.  absent when there is no such file (the
// callers then use the model's names); bad with "PATH: line N: what" (or
// the system's reason) in `why` for anything else that is not a names file.
tnames_read read_source_names(const std::string& path, tsource_names& names, std::string& why);

// Puts the names file `from` beside an output as `to`: a copy through a
// safe output when `from` exists; when it does not, or `usable` says it
// cannot be read, an old `to` is removed, so that no names of another unit
// are left beside the output.  Nothing is done when both are the same
// file.  False with the reason in `why`.
bool carry_source_names(const std::string& from, const std::string& to, std::string& why, bool usable = true);

// The names beside the model file `model` (names_file_for), empty when the
// file is absent.  A names file that cannot be read is reported on `err`
// as a warning and left out as well: the names only help reading.
tsource_names load_names_beside(const std::string& model, std::ostream& err);
