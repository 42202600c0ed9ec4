/*
 * Reads the model once into lookup tables and turns it into the rows and loops of the report. The
 * builder's constructor maps ports to their elements, and nearly all later steps look ports up
 * there. build() then finds the drivers of inserted registers, makes a row per register and, last,
 * lists the loops. Whether any row is an inserted register decides where the loops come from: the
 * paths already in RO, or a fresh run of the loop scans.
 */
#include "report/unit_facts.h"

#include <map>
#include <sstream>

#include "loops/scans.h"

namespace {

// An id without an entry gives an empty text, so a missing type never equals kInsertedType.
std::string text_of(const tgnames& names, tid id) {
  auto it = names.find(id);
  return it == names.end() ? std::string() : it->second;
}

std::string element_text(const tuua& u, const tsource_names& names, tid el) {
  return std::to_string(el) + " (" + element_words(u, names, el) + ")";
}

class tfacts_builder {
 public:
  tfacts_builder(tuua& u, const tsource_names& names) : u_(u), names_(names) {
    for (const auto& [el, ports] : u.PSI) {
      for (tid p : ports) owner_.emplace(p, el);  // the first element that lists p
    }
  }

  // The order matters: row() reads drivers_ through connection_of(), and the choice of the loop
  // listing needs the count of inserted registers from the finished rows.
  tunit_facts build(std::size_t loop_limit) {
    tunit_facts f;
    f.has_paths = !u_.RO.empty() || !u_.I.empty();
    f.has_access = !u_.TDR.empty() || !u_.TRV.empty();
    f.has_test_registers = !u_.TIR.empty() || !u_.TOR.empty();
    find_drivers();
    for (tid r : u_.R) f.registers.push_back(row(r));
    for (const tregister_row& r : f.registers) f.inserted += r.inserted;
    // With inserted registers the scans are not run; the loops are read from the recorded paths. A
    // model with neither inserted registers nor paths lists no loops.
    if (f.inserted) {
      broken_loops(f, loop_limit);
    } else if (f.has_paths) {
      scanned_loops(f, loop_limit);
    }
    return f;
  }

 private:
  // "port 12 (Y) of element 3 (acc)", "port 1 (clk)" for a unit port.
  std::string port_text(tid port) const {
    std::string t = std::to_string(port) + " (" + port_words(u_, names_, port) + ")";
    if (const tid el = owner(port); el != 0) t += " of " + element_text(u_, names_, el);
    return t;
  }

  // 0 means that no element lists the port, as for a port of the unit itself. Callers test for it
  // before they use the result as an element.
  tid owner(tid port) const {
    auto it = owner_.find(port);
    return it == owner_.end() ? 0 : it->second;
  }

  std::vector<tid> ports_of(tid el, const telset& filter) const {
    std::vector<tid> r;
    auto it = u_.PSI.find(el);
    if (it == u_.PSI.end()) return r;
    for (tid p : it->second) {
      if (filter.contains(p)) r.push_back(p);
    }
    return r;
  }

  // A linear search that keeps the order of first finding. It is needed because several ports of
  // one register can be reached from the same source, which should be named once.
  static void add_unique(std::vector<std::string>& v, const std::string& s) {
    for (const std::string& x : v) {
      if (x == s) return;
    }
    v.push_back(s);
  }

  std::vector<std::string> registers_of(const telset& set) const {
    std::vector<std::string> r;
    for (tid x : set) r.push_back("register " + element_text(u_, names_, x));
    return r;
  }

  tregister_row row(tid r) const {
    tregister_row row;
    row.id = r;
    row.name = element_words(u_, names_, r);
    row.type = text_of(u_.ELT, r);
    row.scan = u_.SCAN.contains(r);
    row.inserted = row.type == kInsertedType;
    const std::vector<tid> ins = ports_of(r, u_.INP), outs = ports_of(r, u_.OUTP);
    for (tid q : outs) {
      // The width stays 0 when no output has an entry in WIDTH; outputs of 1 and 8 give 8.
      if (auto w = u_.WIDTH.find(q); w != u_.WIDTH.end() && w->second > row.width) row.width = w->second;
    }
    for (tid ip : ins) {
      // Unit inputs come from the pairs (unit input, register input) in I, registers from TDR,
      // which is keyed by the input port. The outputs below mirror this with TRV, keyed by the
      // output port.
      for (tid pi : u_.PI) {
        if (u_.I.contains(tpair{pi, ip})) add_unique(row.loaded_from, "unit input " + port_text(pi));
      }
      if (auto t = u_.TDR.find(ip); t != u_.TDR.end()) {
        for (const std::string& s : registers_of(t->second)) add_unique(row.loaded_from, s);
      }
    }
    for (tid op : outs) {
      for (tid po : u_.PO) {
        if (u_.I.contains(tpair{op, po})) add_unique(row.observed_at, "unit output " + port_text(po));
      }
      if (auto t = u_.TRV.find(op); t != u_.TRV.end()) {
        for (const std::string& s : registers_of(t->second)) add_unique(row.observed_at, s);
      }
    }
    // Unlike TDR and TRV, these two are keyed by the register, not by a port, so one lookup is
    // enough and no duplicates need removing.
    if (auto t = u_.TIR.find(r); t != u_.TIR.end()) row.test_inputs = registers_of(t->second);
    if (auto t = u_.TOR.find(r); t != u_.TOR.end()) row.test_outputs = registers_of(t->second);
    if (row.inserted) row.connection = connection_of(ins, outs);
    return row;
  }

  // The wire an inserted register sits in: what drives its D, what its Q drives.
  std::string connection_of(const std::vector<tid>& ins, const std::vector<tid>& outs) const {
    std::string from, to;
    for (tid d : ins) {
      auto it = drivers_.find(d);
      if (it == drivers_.end()) continue;
      for (tid s : it->second) from += (from.empty() ? "" : ", ") + port_text(s);
    }
    for (tid q : outs) {
      // Relies on C being ordered by f first: the walk starts at the first pair of q and ends
      // where f changes. For q = 7 it starts at (7, 0) or the next pair after it, and stops at the
      // first pair of a later port.
      for (auto c = u_.C.lower_bound(tpair{q, 0}); c != u_.C.end() && c->f == q; ++c) {
        // Pairs of a port with itself are no wire, and only element inputs and unit outputs count
        // as ends.
        if (c->s != q && (u_.INP.contains(c->s) || u_.PO.contains(c->s))) {
          to += (to.empty() ? "" : ", ") + port_text(c->s);
        }
      }
    }
    // A side with nothing connected shows as "?", so the arrow has text at both ends.
    return (from.empty() ? "?" : from) + " → " + (to.empty() ? "?" : to);
  }

  // The drivers of the inputs of inserted registers, in one pass over C.
  void find_drivers() {
    telset inserted_inputs;
    for (tid r : u_.R) {
      if (text_of(u_.ELT, r) != kInsertedType) continue;
      for (tid p : ports_of(r, u_.INP)) inserted_inputs.insert(p);
    }
    // Without inserted registers no row asks for drivers, so the pass over C is saved.
    if (inserted_inputs.empty()) return;
    for (const tpair& c : u_.C) {
      if (c.f != c.s && inserted_inputs.contains(c.s) && (u_.OUTP.contains(c.f) || u_.PI.contains(c.f))) {
        drivers_[c.s].push_back(c.f);
      }
    }
  }

  std::string path_text(const tsequence& path) const {
    std::string t;
    for (tid p : path) t += (t.empty() ? "" : " → ") + port_text(p);
    return t;
  }

  // Register loops that run through registers the cutting inserted and no
  // other register: the loops those registers break.
  void broken_loops(tunit_facts& f, std::size_t limit) const {
    for (const auto& [ends, path] : u_.RO) {
      const tid r = owner(ends.f);
      // Keeps only paths that leave an output of a register and come back to an input of the same
      // register.
      if (r == 0 || r != owner(ends.s) || !u_.R.contains(r) || !u_.OUTP.contains(ends.f) || !u_.INP.contains(ends.s)) {
        continue;
      }
      std::string by;
      bool other = false;
      // Only the ports between the two ends are looked at: for 5 ports, i runs from 1 to 3.
      // Writing i + 1 < size() instead of i < size() - 1 keeps an empty path from wrapping around.
      for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        const tid el = owner(path[i]);
        // Elements that are not registers, and the loop's own register, neither break the loop nor
        // rule it out.
        if (el == 0 || el == r || !u_.R.contains(el)) continue;
        if (text_of(u_.ELT, el) != kInsertedType) {
          other = true;
          break;
        }
        const std::string name = element_text(u_, names_, el);
        if (by.find(name) == std::string::npos) by += (by.empty() ? "" : ", ") + name;
      }
      if (other || by.empty()) continue;
      // The limit cuts only the list; the count goes on. With 700 loops and a limit of 500, 500
      // rows are kept and loops_total is 700.
      if (f.loops.size() < limit) f.loops.push_back({by, element_text(u_, names_, r), path_text(path)});
      ++f.loops_total;
    }
  }

  // The loops the two scans of the loop cutting find, without cutting.
  void scanned_loops(tunit_facts& f, std::size_t limit) {
    tro registers, all;
    std::ostringstream quiet;
    scan_register_loops(u_, registers, quiet);
    // The virtual scan adds to a copy, so that `registers` still tells how many paths of each key
    // came from the first scan.
    all = registers;
    scan_virtual_loops(u_, all, quiet);
    // Equal keys keep their order: the register loops of a key come first.
    std::map<tpair, std::size_t> seen;
    for (const auto& [ends, path] : all) {
      // seen counts the paths met so far under this key. If the register scan left 2 there, the
      // paths numbered 0 and 1 are register loops and number 2 is virtual.
      const bool virtual_loop = seen[ends]++ >= registers.count(ends);
      ++f.loops_total;
      if (f.loops.size() >= limit) continue;
      // Where the key's first port belongs to no element, the first port of the path is tried; if
      // that fails too, the register name stays empty.
      tid r = owner(ends.f);
      if (r == 0 && !path.empty()) r = owner(path.front());
      f.loops.push_back({virtual_loop ? "virtual" : "register", r ? element_text(u_, names_, r) : "", path_text(path)});
    }
  }

  tuua& u_;
  const tsource_names& names_;
  std::map<tid, tid> owner_;
  std::map<tid, std::vector<tid>> drivers_;  // input of an inserted register -> its drivers
};

}  // namespace

tunit_facts gather_facts(tuua& u, std::size_t loop_limit, const tsource_names& names) {
  return tfacts_builder(u, names).build(loop_limit);
}
