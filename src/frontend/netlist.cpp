#include "frontend/netlist.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "import/dbout.h"
#include "import/dbwriter.h"

namespace {

using json = nlohmann::ordered_json;

// A netlist that does not have the expected shape.
struct tbad_netlist : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The flip-flop and latch cells with their polarity parameters (NAME_POLARITY),
// in the order of the type name suffix.
const std::map<std::string, std::vector<std::string>>& register_cells() {
  static const std::map<std::string, std::vector<std::string>> cells = {
      {"$dff", {"CLK"}},
      {"$dffe", {"CLK", "EN"}},
      {"$adff", {"CLK", "ARST"}},
      {"$adffe", {"CLK", "ARST", "EN"}},
      {"$sdff", {"CLK", "SRST"}},
      {"$sdffe", {"CLK", "SRST", "EN"}},
      {"$sdffce", {"CLK", "SRST", "EN"}},
      {"$dffsr", {"CLK", "SET", "CLR"}},
      {"$dffsre", {"CLK", "SET", "CLR", "EN"}},
      {"$aldff", {"CLK", "ALOAD"}},
      {"$aldffe", {"CLK", "ALOAD", "EN"}},
      {"$dlatch", {"EN"}},
      {"$adlatch", {"EN", "ARST"}},
      {"$dlatchsr", {"EN", "SET", "CLR"}},
      {"$sr", {"SET", "CLR"}},
      {"$ff", {}},
      {"$anyinit", {}},
  };
  return cells;
}

// A parameter as Yosys writes it: a string of binary digits, or a number.
// 1 when any bit is set, 0 when none is, -1 when absent or of another kind.
int param_bit(const json& params, const std::string& name) {
  auto it = params.find(name);
  if (it == params.end()) return -1;
  if (it->is_number_integer()) return it->get<long long>() != 0 ? 1 : 0;
  if (!it->is_string()) return -1;
  const std::string& s = it->get_ref<const std::string&>();
  if (s.empty() || s.find_first_not_of("01xz") != std::string::npos) return -1;
  return s.find('1') != std::string::npos ? 1 : 0;
}

const json& member(const json& obj, const char* key, const std::string& where) {
  if (!obj.is_object()) throw tbad_netlist(where + " is not a JSON object");
  auto it = obj.find(key);
  if (it == obj.end()) throw tbad_netlist(where + " has no \"" + key + "\"");
  return *it;
}

const json& object_member(const json& obj, const char* key, const std::string& where) {
  const json& m = member(obj, key, where);
  if (!m.is_object()) throw tbad_netlist("\"" + std::string(key) + "\" of " + where + " is not a JSON object");
  return m;
}

const std::string& string_value(const json& v, const std::string& what) {
  if (!v.is_string()) throw tbad_netlist(what + " is not a string");
  return v.get_ref<const std::string&>();
}

// A bit list: numbers are signal bits, the strings "0", "1", "x" and "z"
// constants.  Returns the signal bits; `width` gets the length of the list.
std::vector<int> signal_bits(const json& bits, const std::string& where, int& width) {
  if (!bits.is_array()) throw tbad_netlist("the bits of " + where + " are not a list");
  std::vector<int> out;
  for (const json& b : bits) {
    if (b.is_number_integer()) {
      long long v = b.get<long long>();
      if (v < 0 || v > INT32_MAX) throw tbad_netlist("the bits of " + where + " hold the number " + std::to_string(v));
      out.push_back(static_cast<int>(v));
    } else if (b.is_string()) {
      const std::string& s = b.get_ref<const std::string&>();
      if (s != "0" && s != "1" && s != "x" && s != "z") {
        throw tbad_netlist("the bits of " + where + " hold \"" + s + "\"");
      }
    } else {
      throw tbad_netlist("the bits of " + where + " hold " + b.dump());
    }
  }
  width = static_cast<int>(bits.size());
  return out;
}

// `name` without the directories of the file names inside it: within
// each "$"-separated field, everything up to the last "/".
std::string without_dirs(const std::string& name) {
  std::string r;
  std::size_t field = 0;
  for (char c : name) {
    if (c == '/') {
      r.resize(field);
    } else {
      r.push_back(c);
      if (c == '$') field = r.size();
    }
  }
  return r;
}

// Enters the gate `g` of `owner` into the group of its direction.
void add_gate(tnlowner& owner, const std::string& dir, tnlgate g, const std::string& where) {
  if (dir == "input") {
    owner.in.push_back(std::move(g));
  } else if (dir == "output") {
    owner.out.push_back(std::move(g));
  } else if (dir == "inout") {
    owner.inout.push_back(std::move(g));
  } else {
    throw tbad_netlist(where + " has the direction \"" + dir + "\"");
  }
}

// Clips the widths to 255 and checks the gate counts of `owner`.
void finish_owner(tnlowner& owner, const std::string& what, tnetlist& nl) {
  for (auto* group : {&owner.in, &owner.inout, &owner.out}) {
    if (group->size() > 255) {
      throw tbad_netlist(what + " has " + std::to_string(group->size()) +
                         " ports of one direction; a record holds at most 255");
    }
    for (tnlgate& g : *group) {
      if (g.width > 255) {
        nl.notes.push_back("port " + g.name + " of " + what + " has " + std::to_string(g.width) +
                           " bits; its width is stored as 255");
        g.width = 255;
      }
    }
  }
}

// Numbers the gates: the circuit's, then each element's; inputs, bidirectional
// gates, outputs.
void number_gates(tnetlist& nl) {
  tid next = 0;
  auto number = [&](tnlowner& o) {
    for (auto* group : {&o.in, &o.inout, &o.out}) {
      for (tnlgate& g : *group) g.id = ++next;
    }
  };
  number(nl.circuit);
  for (tnlowner& e : nl.elements) number(e);
  nl.gates = next;
}

template <class F>
void for_each_gate(const tnetlist& nl, F f) {
  auto each = [&](const tnlowner& o) {
    for (const auto* group : {&o.in, &o.inout, &o.out}) {
      for (const tnlgate& g : *group) f(o, g);
    }
  };
  each(nl.circuit);
  for (const tnlowner& e : nl.elements) each(e);
}

// The connection records: for each gate the gates it shares a signal bit
// with, itself included, in ascending order; equal lists share a record.  A
// list that does not fit a record keeps the gate and the partners with the
// lowest numbers.
void connect(tnetlist& nl) {
  std::unordered_map<int, std::vector<tid>> sharing;  // bit -> gates, ascending
  std::vector<std::vector<int>> bits(static_cast<std::size_t>(nl.gates) + 1);
  std::vector<std::string> where(static_cast<std::size_t>(nl.gates) + 1);
  for_each_gate(nl, [&](const tnlowner& o, const tnlgate& g) {
    std::vector<int>& b = bits[static_cast<std::size_t>(g.id)];
    b = g.bits;
    std::sort(b.begin(), b.end());
    b.erase(std::unique(b.begin(), b.end()), b.end());
    for (int x : b) sharing[x].push_back(g.id);
    where[static_cast<std::size_t>(g.id)] = o.name + "." + g.name;
  });

  std::map<std::vector<int>, std::vector<tid>> partners_of_bits;  // bit set -> gates sharing any
  std::map<std::vector<tid>, longint> record_of_list;
  nl.records.clear();
  nl.record_of.assign(static_cast<std::size_t>(nl.gates) + 1, 0);
  for (tid g = 1; g <= nl.gates; ++g) {
    const std::vector<int>& b = bits[static_cast<std::size_t>(g)];
    std::vector<tid> list;
    if (b.empty()) {
      list = {g};
    } else {
      auto [it, fresh] = partners_of_bits.try_emplace(b);
      if (fresh) {
        for (int x : b) {
          const std::vector<tid>& s = sharing[x];
          it->second.insert(it->second.end(), s.begin(), s.end());
        }
        std::sort(it->second.begin(), it->second.end());
        it->second.erase(std::unique(it->second.begin(), it->second.end()), it->second.end());
      }
      const std::vector<tid>& all = it->second;
      if (all.size() <= RECORD_MAX_GATES) {
        list = all;
      } else {
        list.push_back(g);
        for (tid x : all) {
          if (list.size() == RECORD_MAX_GATES) break;
          if (x != g) list.push_back(x);
        }
        std::sort(list.begin(), list.end());
        std::size_t dropped = all.size() - list.size();
        nl.dropped_pairs += dropped;
        nl.notes.push_back("port " + where[static_cast<std::size_t>(g)] + " shares signal bits with " +
                           std::to_string(all.size() - 1) + " ports; the " + std::to_string(dropped) +
                           " with the highest numbers are left out of its connection record");
      }
    }
    auto [rec, added] = record_of_list.try_emplace(std::move(list), static_cast<longint>(nl.records.size() + 1));
    if (added) nl.records.push_back(rec->first);
    nl.record_of[static_cast<std::size_t>(g)] = rec->second;
  }
}

// Shortens the names of the owners in `owners` or of the gates in `gates`.
void shorten(std::vector<std::string*> names, const std::string& scope, tnetlist& nl) {
  std::vector<std::string> in;
  in.reserve(names.size());
  for (const std::string* n : names) in.push_back(*n);
  std::vector<std::string> out = short_names(in);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (out[i] != in[i]) {
      nl.notes.push_back(scope + " " + in[i] + " is named " + out[i]);
      *names[i] = out[i];
    }
  }
}

void build(const json& doc, const std::string& top_wanted, tnetlist& nl) {
  const json& modules = object_member(doc, "modules", "the netlist");
  if (modules.empty()) throw tbad_netlist("the netlist has no module");
  json::const_iterator top = modules.end();
  if (!top_wanted.empty()) {
    top = modules.find(top_wanted);
    if (top == modules.end()) throw tbad_netlist("the netlist has no module " + top_wanted);
  } else if (modules.size() == 1) {
    top = modules.begin();
  } else {
    for (auto m = modules.begin(); m != modules.end(); ++m) {
      if (!m->is_object()) continue;
      auto attrs = m->find("attributes");
      if (attrs != m->end() && attrs->is_object() && param_bit(*attrs, "top") == 1) {
        top = m;
        break;
      }
    }
    if (top == modules.end()) {
      throw tbad_netlist("the netlist has " + std::to_string(modules.size()) +
                         " modules and none is marked as the top; name the top module");
    }
  }
  const std::string mname = top.key();
  const json& mod = *top;
  const std::string mwhere = "module " + mname;

  nl = tnetlist{};
  nl.circuit.name = mname.substr(0, NAME_MAX_LEN);
  nl.circuit.type = "Circuit";
  if (mname.size() > NAME_MAX_LEN) nl.notes.push_back("the circuit " + mname + " is named " + nl.circuit.name);

  const json& ports = object_member(mod, "ports", mwhere);
  for (auto p = ports.begin(); p != ports.end(); ++p) {
    const std::string where = "port " + p.key() + " of " + mwhere;
    tnlgate g;
    g.name = p.key();
    g.bits = signal_bits(member(*p, "bits", where), where, g.width);
    add_gate(nl.circuit, string_value(member(*p, "direction", where), "the direction of " + where), std::move(g),
             where);
  }

  auto cells = mod.find("cells");
  if (cells != mod.end() && !cells->is_object()) throw tbad_netlist("\"cells\" of " + mwhere + " is not a JSON object");
  std::unordered_set<std::string> untyped;
  if (cells != mod.end()) {
    for (auto c = cells->begin(); c != cells->end(); ++c) {
      const std::string where = "cell " + c.key() + " of " + mwhere;
      const std::string& type = string_value(member(*c, "type", where), "the type of " + where);
      const json* params = nullptr;
      if (auto pm = c->find("parameters"); pm != c->end() && pm->is_object()) params = &*pm;
      const json* dirs = nullptr;
      if (auto d = c->find("port_directions"); d != c->end() && d->is_object()) dirs = &*d;
      const json& conns = object_member(*c, "connections", where);

      tnlowner e;
      e.name = c.key();
      e.type = cell_type_name(type, [&](const std::string& p) { return params ? param_bit(*params, p) : -1; });
      for (auto k = conns.begin(); k != conns.end(); ++k) {
        const std::string pwhere = "port " + k.key() + " of " + where;
        tnlgate g;
        g.name = k.key();
        g.bits = signal_bits(*k, pwhere, g.width);
        std::string dir = "inout";
        if (dirs && dirs->contains(k.key())) {
          dir = string_value((*dirs)[k.key()], "the direction of " + pwhere);
        } else if (untyped.insert(type).second) {
          nl.notes.push_back("cells of type " + type + " have ports of unknown direction, taken as bidirectional");
        }
        if (g.name.size() > NAME_MAX_LEN) throw tbad_netlist(pwhere + " has a name longer than 20 characters");
        add_gate(e, dir, std::move(g), pwhere);
      }
      if (e.out.empty() && e.inout.empty()) {
        ++nl.skipped_cells;
        nl.notes.push_back(where + " (" + type + ") has no output and is left out");
        continue;
      }
      if (is_register_cell(type)) ++nl.registers;
      if (e.type.size() > NAME_MAX_LEN) throw tbad_netlist(where + " has a type name longer than 20 characters");
      finish_owner(e, where, nl);
      nl.elements.push_back(std::move(e));
    }
  }
  finish_owner(nl.circuit, "the circuit", nl);

  std::vector<std::string*> names;
  for (auto* group : {&nl.circuit.in, &nl.circuit.inout, &nl.circuit.out}) {
    for (tnlgate& g : *group) names.push_back(&g.name);
  }
  shorten(names, "port", nl);
  names.clear();
  tid next = 0;
  for (tnlowner& e : nl.elements) {
    e.id = ++next;
    names.push_back(&e.name);
  }
  shorten(names, "cell", nl);
  number_gates(nl);
  connect(nl);
}

bool write_owner(tdbout& out, const tnlowner& o, longint rec, longint& next_gate, const tnetlist& nl) {
  tprvek p;
  p.cislo = o.id;
  p.jmeno = stored(o.name);
  p.typ = stored(o.type);
  p.pvst = static_cast<byte>(o.in.size());
  p.pvsvy = static_cast<byte>(o.inout.size());
  p.pvyst = static_cast<byte>(o.out.size());
  p.iprv = next_gate;
  if (write_prvek(out.prv(), p) != 0) return false;
  for (const auto* group : {&o.in, &o.inout, &o.out}) {
    for (const tnlgate& g : *group) {
      tbrana b;
      b.cislo = g.id;
      b.jmeno = stored(g.name);
      b.iprvku = rec;
      b.sspoje = static_cast<byte>(g.width);
      b.ispoje = nl.record_of[static_cast<std::size_t>(g.id)];
      if (write_brana(out.brn(), b) != 0) return false;
      ++next_gate;
    }
  }
  return true;
}

bool write_all(tdbout& out, const tnetlist& nl, longint id, const std::string& date_text) {
  if (!out.write_headers(id, date_text)) return false;
  longint next_gate = 1;
  if (!write_owner(out, nl.circuit, 1, next_gate, nl)) return false;
  longint rec = 2;
  for (const tnlowner& e : nl.elements) {
    if (!write_owner(out, e, rec++, next_gate, nl)) return false;
  }
  for (const std::vector<tid>& list : nl.records) {
    if (!out.write_connection(list)) return false;
  }
  return true;
}

}  // namespace

void complete_netlist(tnetlist& nl) {
  std::vector<std::string*> names;
  for (auto* group : {&nl.circuit.in, &nl.circuit.inout, &nl.circuit.out}) {
    for (tnlgate& g : *group) names.push_back(&g.name);
  }
  shorten(names, "port", nl);
  names.clear();
  for (tnlowner& e : nl.elements) names.push_back(&e.name);
  shorten(names, "cell", nl);
  number_gates(nl);
  connect(nl);
}

bool is_register_cell(const std::string& type) { return register_cells().count(type) != 0; }

std::string cell_type_name(const std::string& type, const std::function<int(const std::string&)>& param) {
  auto it = register_cells().find(type);
  if (it == register_cells().end() || it->second.empty()) return type;
  std::string suffix;
  bool negative = false;
  for (const std::string& p : it->second) {
    bool n = param(p + "_POLARITY") == 0;
    negative = negative || n;
    suffix.push_back(n ? 'n' : 'p');
  }
  return negative ? type + "_" + suffix : type;
}

std::vector<std::string> short_names(const std::vector<std::string>& names) {
  std::unordered_set<std::string> used;
  for (const std::string& n : names) {
    if (n.size() <= NAME_MAX_LEN) used.insert(n);
  }
  std::vector<std::string> out;
  out.reserve(names.size());
  unsigned long number = 0;
  for (const std::string& n : names) {
    if (n.size() <= NAME_MAX_LEN) {
      out.push_back(n);
      continue;
    }
    std::string s = without_dirs(n);
    if (s.size() > NAME_MAX_LEN || !used.insert(s).second) {
      std::string head = s;
      do {
        std::string tail(1, '~');
        tail += std::to_string(++number);
        s = head.substr(0, NAME_MAX_LEN - tail.size()) + tail;
      } while (!used.insert(s).second);
    }
    out.push_back(s);
  }
  return out;
}

terr netlist_from_json(const std::string& text, const std::string& top, tnetlist& nl, std::string& why) {
  why.clear();
  try {
    json doc = json::parse(text);
    build(doc, top, nl);
  } catch (const json::exception& e) {
    why = std::string("not a Yosys JSON netlist: ") + e.what();
  } catch (const tbad_netlist& e) {
    why = e.what();
  }
  if (why.empty()) return ERR_OK;
  nl = tnetlist{};
  return ERR_FORMAT;
}

terr write_netlist_db(const tnetlist& nl, const std::string& prefix, std::string& why, longint id,
                      const std::string& date) {
  why.clear();
  tdbout out;
  if (!out.open(dbfile_names(prefix))) {
    why = "cannot create the files of " + prefix;
    return ERR_CREATE;
  }
  bool written = write_all(out, nl, id, date);
  if (!written || !out.close()) {
    why = "cannot write the files of " + prefix;
    return ERR_WRITE;
  }
  return ERR_OK;
}
