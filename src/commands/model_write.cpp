// The model file of an analysis: the model without the entries of MI that
// hold a name no port of its element has, each such transfer reported.
#include <algorithm>
#include <map>
#include <set>

#include "analysis/transfer_condition.h"
#include "commands/pipeline.h"

// Follows each element of E through ELT to the description of its type in vhc and notes the
// transfers that name a port the element lacks. An element without a type or a description is
// passed over, so a model without descriptions gives an empty list. `transfer` points into u.vhc,
// so the result is good only while the descriptions stay unchanged.
std::vector<tunmatched_transfer> unmatched_transfers(const truua& u) {
  std::vector<tunmatched_transfer> found;
  for (tid el : u.E) {
    const auto type = u.ELT.find(el);
    if (type == u.ELT.end()) continue;
    const auto desc = u.vhc.find(type->second);
    if (desc == u.vhc.end()) continue;
    for (const tms& ms : desc->second.msv) {
      tunmatched_transfer t{el, &ms, {}};
      // Notes a name once per transfer however often it occurs: when the element lacks both A and
      // B, a transfer A -> B controlled by A gives {A, B}.
      auto check = [&](const std::string& name) {
        if (element_port_named(u, el, name) == -1 && std::find(t.names.begin(), t.names.end(), name) == t.names.end()) {
          t.names.push_back(name);
        }
      };
      check(ms.from);
      check(ms.to);
      for (const auto& [control, text] : ms.mset) check(control);
      if (!t.names.empty()) found.push_back(std::move(t));
    }
  }
  return found;
}

// The id -1 stands for a name without a port; one of them, at either end or in any condition, is
// enough to keep the whole entry out of the file.
bool holds_unmatched(const tmi::value_type& entry) {
  if (entry.first.f == -1 || entry.first.s == -1) return true;
  return std::any_of(entry.second.begin(), entry.second.end(), [](const tidstrpair& c) { return c.f == -1; });
}

namespace {

// Puts a relation back into the model when the scope ends.
class tswapped_mi {
 public:
  // The swap exchanges the two relations without copying entries, and the destructor undoes it
  // even when the writing throws.
  tswapped_mi(tmi& in_model, tmi& other) : in_model_(in_model), other_(other) { in_model_.swap(other_); }
  ~tswapped_mi() { in_model_.swap(other_); }
  tswapped_mi(const tswapped_mi&) = delete;
  tswapped_mi& operator=(const tswapped_mi&) = delete;

 private:
  tmi& in_model_;
  tmi& other_;
};

std::string quoted_list(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "\"" : ", \"") + n + "\"";
  return text;
}

}  // namespace

// `left_out` counts entries of MI, while the warnings count groups of transfers, so the two
// figures can differ. MI is the same after the call as before it.
terr write_model(truua& uua, const std::string& fname, std::ostream& err, std::size_t& left_out, bool list,
                 tro_source* ro) {
  left_out = static_cast<std::size_t>(std::count_if(uua.MI.begin(), uua.MI.end(), holds_unmatched));
  if (left_out == 0) return uua.WriteFormalUUA(fname, ro);
  // One line per transfer of a type and the names it misses, however many
  // elements share them (an import leaves out every input tied to a
  // constant, so a design can have hundreds).
  struct tgroup {
    // Points into `unmatched`, which is const and so never moves its elements.
    const tunmatched_transfer* first;
    std::size_t elements;
  };
  const std::vector<tunmatched_transfer> unmatched = unmatched_transfers(uua);
  std::vector<tgroup> groups;
  // The missing names are part of the key, because two elements of one type may lack different
  // ports and then need separate lines.
  std::map<std::pair<const tms*, std::vector<std::string>>, std::size_t> group_of;
  for (const tunmatched_transfer& t : unmatched) {
    // The size taken before the insertion is the index that a new group is about to get.
    auto [it, fresh] = group_of.try_emplace({t.transfer, t.names}, groups.size());
    if (fresh) groups.push_back({&t, 0});
    ++groups[it->second].elements;
  }
  if (!list) {
    std::set<std::string> types;
    for (const tgroup& g : groups) types.insert(uua.ELT.at(g.first->element));
    err << "warning: " << groups.size() << (groups.size() == 1 ? " transfer" : " transfers") << " of " << types.size()
        << (types.size() == 1 ? " element type name" : " element types name")
        << " ports the elements lack (an import leaves out the inputs tied to constants); they are left out of MI "
           "in "
        << fname << " (--verbose lists them)\n";
  }
  for (const tgroup& g : groups) {
    if (!list) break;
    const tunmatched_transfer& t = *g.first;
    const auto name = uua.ELN.find(t.element);
    const std::string element = std::to_string(t.element) + (name == uua.ELN.end() ? "" : " (" + name->second + ")");
    err << "warning: ";
    if (g.elements == 1) {
      err << "element " << element << " of type " << uua.ELT.at(t.element) << ": ";
    } else {
      err << g.elements << " elements of type " << uua.ELT.at(t.element) << ", the first " << element << ": ";
    }
    err << "transfer " << t.transfer->from << " -> " << t.transfer->to << " names no port " << quoted_list(t.names)
        << "; the transfer is left out of MI in " << fname << '\n';
  }
  tmi written;
  for (const auto& entry : uua.MI) {
    // The entries come in the order of MI, so the end is the right hint for each insertion.
    if (!holds_unmatched(entry)) written.insert(written.end(), entry);
  }
  // Declared after `written`, so that it is destroyed first and swaps back while `written` still
  // exists; by then the return value is already computed.
  tswapped_mi swapped(uua.MI, written);
  return uua.WriteFormalUUA(fname, ro);
}
