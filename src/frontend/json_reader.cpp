/*
 * Fills a tnetlist from the JSON text of a Yosys netlist, checking the shape as it goes and
 * throwing tbad_netlist with the place of the first fault. The parsed document is searched for the
 * top module, whose ports become the circuit's gates, its cells the elements and its netnames the
 * signals. Every bit list passes through one routine, which drops the constants and raises
 * nl.next_bit. The ordered JSON type keeps members in the order of the text, so gates, elements
 * and signals follow that order too.
 */
#include "frontend/json_reader.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "frontend/netlist_error.h"
#include "frontend/netlist_names.h"
#include "frontend/register_cells.h"

namespace {

using json = nlohmann::ordered_json;

// A parameter as Yosys writes it: a string of binary digits, or a number.
// 1 when any bit is set, 0 when none is, -1 when absent or of another kind.
int param_bit(const json& params, const std::string& name) {
  // The digits x and z count as not set: "0x" gives 0, "0x1" gives 1 and the number 4 gives 1. An
  // empty string or one with any other character gives -1, the same as a missing parameter.
  auto it = params.find(name);
  if (it == params.end()) return -1;
  if (it->is_number_integer()) return it->get<long long>() != 0 ? 1 : 0;
  if (!it->is_string()) return -1;
  const std::string& s = it->get_ref<const std::string&>();
  if (s.empty() || s.find_first_not_of("01xz") != std::string::npos) return -1;
  return s.find('1') != std::string::npos ? 1 : 0;
}

// The result refers into `obj`, so it lives only as long as the parsed document. `where` names the
// object in the error message.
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
// `next_bit` grows above every signal bit seen.
std::vector<int> signal_bits(const json& bits, const std::string& where, int& width, int& next_bit) {
  // Example: [2, "0", 5] returns {2, 5} with a width of 3, and next_bit becomes at least 6. The
  // width thus counts the constants that the returned bits no longer show.
  if (!bits.is_array()) throw tbad_netlist("the bits of " + where + " are not a list");
  if (bits.size() > INT32_MAX) throw tbad_netlist("the bits of " + where + " are too many");
  std::vector<int> out;
  for (const json& b : bits) {
    if (b.is_number_integer()) {
      long long v = b.get<long long>();
      // INT32_MAX itself is refused because next_bit must be able to hold v + 1 in an int.
      if (v < 0 || v >= INT32_MAX) throw tbad_netlist("the bits of " + where + " hold the number " + std::to_string(v));
      out.push_back(static_cast<int>(v));
      next_bit = std::max(next_bit, static_cast<int>(v) + 1);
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

// Enters the gate `g` of `owner` into the group of its direction.
void add_gate(tnlowner& owner, const std::string& dir, tnlgate g, const std::string& where) {
  // Gates are appended, so each group keeps the order of the calls. A direction other than these
  // three ends the reading.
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

// A name asked for must exist and wins over any mark. Without one, a lone module is taken even
// when unmarked; among several, the first in text order whose "top" attribute has a set bit is
// taken.
json::const_iterator top_module(const json& modules, const std::string& wanted) {
  if (modules.empty()) throw tbad_netlist("the netlist has no module");
  if (!wanted.empty()) {
    auto top = modules.find(wanted);
    if (top == modules.end()) throw tbad_netlist("the netlist has no module " + wanted);
    return top;
  }
  if (modules.size() == 1) return modules.begin();
  for (auto m = modules.begin(); m != modules.end(); ++m) {
    if (!m->is_object()) continue;
    auto attrs = m->find("attributes");
    if (attrs != m->end() && attrs->is_object() && param_bit(*attrs, "top") == 1) return m;
  }
  throw tbad_netlist("the netlist has " + std::to_string(modules.size()) +
                     " modules and none is marked as the top; name the top module");
}

// The place of a cell or netname from its "src" attribute, where it has one.
template <class T>
void read_place(const json& item, T& into) {
  auto attrs = item.find("attributes");
  if (attrs == item.end() || !attrs->is_object()) return;
  auto src = attrs->find("src");
  if (src != attrs->end() && src->is_string()) parse_src(src->get<std::string>(), into.file, into.line);
}

void read_cells(const json& modules, const json& mod, const std::string& mwhere, tnetlist& nl) {
  auto cells = mod.find("cells");
  if (cells == mod.end()) return;
  if (!cells->is_object()) throw tbad_netlist("\"cells\" of " + mwhere + " is not a JSON object");
  // Cell types already noted for a port of unknown direction, so that a type used by many cells
  // gives one note.
  std::unordered_set<std::string> untyped;
  for (auto c = cells->begin(); c != cells->end(); ++c) {
    const std::string where = "cell " + c.key() + " of " + mwhere;
    const std::string& type = string_value(member(*c, "type", where), "the type of " + where);
    // Cells are counted here before the test for outputs below, so a cell left out later still
    // counts as an instance. The list is searched in sequence, which keeps it in the order of the
    // first cells.
    if (!type.empty() && type[0] != '$' && !modules.contains(type)) {
      auto m = std::find_if(nl.missing_modules.begin(), nl.missing_modules.end(),
                            [&](const tnlmissing& x) { return x.module == type; });
      // The new entry starts at 0 because the increment below also counts its first cell. insert
      // may move the list, so `m` is taken anew from its result.
      if (m == nl.missing_modules.end()) m = nl.missing_modules.insert(m, {type, c.key(), 0});
      ++m->instances;
    }
    // A null pointer stands for a missing or malformed member: parameters then read as -1, and
    // ports count as having no known direction.
    const json* params = nullptr;
    if (auto pm = c->find("parameters"); pm != c->end() && pm->is_object()) params = &*pm;
    const json* dirs = nullptr;
    if (auto d = c->find("port_directions"); d != c->end() && d->is_object()) dirs = &*d;
    const json& conns = object_member(*c, "connections", where);

    tnlowner e;
    e.name = c.key();
    // The polarity suffix may make this name differ from the JSON type, so the length test below
    // uses e.type, while the register test looks at the type as written.
    e.type = cell_type_name(type, [&](const std::string& p) { return params ? param_bit(*params, p) : -1; });
    e.is_register = is_register_cell(type);
    read_place(*c, e);
    for (auto k = conns.begin(); k != conns.end(); ++k) {
      const std::string pwhere = "port " + k.key() + " of " + where;
      tnlgate g;
      g.name = k.key();
      g.bits = signal_bits(*k, pwhere, g.width, nl.next_bit);
      std::string dir = "inout";
      // A port without a stated direction is taken as bidirectional. It then counts as a possible
      // output, which keeps its cell from being left out below.
      if (dirs && dirs->contains(k.key())) {
        dir = string_value((*dirs)[k.key()], "the direction of " + pwhere);
      } else if (untyped.insert(type).second) {
        nl.notes.push_back("cells of type " + type + " have ports of unknown direction, taken as bidirectional");
      }
      // This must come before the gate is moved into its group. Names of cells and of the
      // circuit's ports may be longer at this stage, as finish_netlist fits names afterwards.
      if (g.name.size() > kNameMaxLen) throw tbad_netlist(pwhere + " has a name longer than 20 characters");
      add_gate(e, dir, std::move(g), pwhere);
    }
    // A cell with inputs only drives nothing. It is dropped before the type name is tested and the
    // registers are counted, but the bits of its ports have already raised next_bit.
    if (e.out.empty() && e.inout.empty()) {
      ++nl.skipped_cells;
      nl.notes.push_back(where + " (" + type + ") has no output and is left out");
      continue;
    }
    if (e.type.size() > kNameMaxLen) throw tbad_netlist(where + " has a type name longer than 20 characters");
    if (e.is_register) ++nl.registers;
    nl.elements.push_back(std::move(e));
  }
}

// The designer's signals: netnames without "$" that Yosys does not hide.
void read_signals(const json& mod, const std::string& mwhere, tnetlist& nl) {
  auto names = mod.find("netnames");
  if (names == mod.end()) return;
  if (!names->is_object()) throw tbad_netlist("\"netnames\" of " + mwhere + " is not a JSON object");
  for (auto n = names->begin(); n != names->end(); ++n) {
    const std::string where = "netname " + n.key() + " of " + mwhere;
    tnlsignal s;
    s.name = n.key();
    int width = 0;
    // The bits are read before the filters, so a malformed list is an error even under a name that
    // would be skipped, and next_bit covers hidden signals as well.
    s.bits = signal_bits(member(*n, "bits", where), where, width, nl.next_bit);
    // A signal made of constants alone has no bits left here and cannot name anything.
    if (s.name.empty() || s.name.find('$') != std::string::npos || s.bits.empty()) continue;
    if (param_bit(*n, "hide_name") == 1) continue;
    if (auto off = n->find("offset"); off != n->end() && off->is_number_integer()) {
      long long v = off->get<long long>();
      // An offset outside this range is ignored and the signal is indexed from 0.
      if (v > -1000000000 && v < 1000000000) s.offset = static_cast<int>(v);
    }
    read_place(*n, s);
    nl.signals.push_back(std::move(s));
  }
}

}  // namespace

void read_yosys_json(const std::string& text, const std::string& top_wanted, tnetlist& nl) {
  // `doc` owns all the text that the references below point into, so it must stay alive until the
  // end. What goes into `nl` is copied.
  json doc = json::parse(text);
  const json& modules = object_member(doc, "modules", "the netlist");
  const auto top = top_module(modules, top_wanted);
  const std::string& mname = top.key();
  const json& mod = *top;
  const std::string mwhere = "module " + mname;

  // The old content is dropped only once the top module is found. An error after this point leaves
  // `nl` partly filled, and netlist_from_json clears it then.
  nl = tnetlist{};
  nl.circuit.name = mname;
  nl.circuit.type = "Circuit";

  const json& ports = object_member(mod, "ports", mwhere);
  for (auto p = ports.begin(); p != ports.end(); ++p) {
    const std::string where = "port " + p.key() + " of " + mwhere;
    tnlgate g;
    g.name = p.key();
    g.bits = signal_bits(member(*p, "bits", where), where, g.width, nl.next_bit);
    add_gate(nl.circuit, string_value(member(*p, "direction", where), "the direction of " + where), std::move(g),
             where);
  }
  read_cells(modules, mod, mwhere, nl);
  read_signals(mod, mwhere, nl);
}
