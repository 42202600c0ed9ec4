/*
 * Turns a mapped netlist into its numbered form: widths are clipped to the record limit, ids are
 * handed out, and connection lists are built from the signal bits that gates share. connect()
 * sizes its tables by nl.gates and indexes them by gate id, so number_gates() has to run before
 * it, and again after any change to the set of gates. Clipping changes the stored width but not
 * the bits, so a wide port is still connected through all of its bits.
 */
#include "frontend/numbering.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "frontend/netlist_error.h"

namespace {

void fit_owner(tnlowner& owner, const std::string& what, tnetlist& nl) {
  const char* kinds[] = {"input", "bidirectional", "output"};
  int kind = 0;
  for (auto* group : {&owner.in, &owner.inout, &owner.out}) {
    if (group->size() > kOwnerMaxGates) {
      throw tbad_netlist(what + " has " + std::to_string(group->size()) + " " + kinds[kind] +
                         " ports; a record holds at most 255 of one direction (a port may be as wide as it needs)");
    }
    ++kind;
    for (tnlgate& g : *group) {
      if (g.width > 255) {
        nl.notes.push_back("port " + g.name + " of " + what + " has " + std::to_string(g.width) +
                           " bits; its width is stored as 255");
        g.width = 255;
      }
    }
  }
}

}  // namespace

void fit_widths(tnetlist& nl) {
  for (tnlowner& e : nl.elements) fit_owner(e, "cell " + e.name + " of type " + e.type, nl);
  fit_owner(nl.circuit, "the circuit", nl);
}

void number_gates(tnetlist& nl) {
  // Ids start at 1, so slot 0 of the tables that connect() indexes by gate id stays unused.
  tid next_element = 0;
  for (tnlowner& e : nl.elements) e.id = ++next_element;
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

void connect(tnetlist& nl) {
  std::unordered_map<int, std::vector<tid>> sharing;  // bit -> gates, ascending
  std::vector<std::vector<int>> bits(static_cast<std::size_t>(nl.gates) + 1);
  std::vector<std::string> where(static_cast<std::size_t>(nl.gates) + 1);
  for_each_gate(nl, [&](const tnlowner& o, const tnlgate& g) {
    std::vector<int>& b = bits[static_cast<std::size_t>(g.id)];
    b = g.bits;
    std::sort(b.begin(), b.end());
    // A port may carry the same bit twice. Without this step the gate would be entered twice under
    // that bit, and ports with the same set of bits would get different keys below.
    b.erase(std::unique(b.begin(), b.end()), b.end());
    for (int x : b) sharing[x].push_back(g.id);
    where[static_cast<std::size_t>(g.id)] = o.name + "." + g.name;
  });

  // Gates with equal bit sets have the same partners, so the union is worked out once for each set
  // and looked up for the others.
  std::map<std::vector<int>, std::vector<tid>> partners_of_bits;  // bit set -> gates sharing any
  std::map<std::vector<tid>, longint> record_of_list;
  nl.records.clear();
  nl.record_of.assign(static_cast<std::size_t>(nl.gates) + 1, 0);
  for (tid g = 1; g <= nl.gates; ++g) {
    const std::vector<int>& b = bits[static_cast<std::size_t>(g)];
    std::vector<tid> list;
    // A gate without bits shares nothing but still gets a list of its own, so its entry in
    // record_of is a real record number.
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
      if (all.size() <= kRecordMaxGates) {
        list = all;
      } else {
        // The gate goes in first so that the cut cannot drop it from its own record. With a limit
        // of 4, gate 9 sharing bits with gates 1 to 8 gets 1, 2, 3, 9, and 5 are counted as
        // dropped.
        list.push_back(g);
        for (tid x : all) {
          if (list.size() == kRecordMaxGates) break;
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
    // Record numbers are positions in nl.records plus 1. For a list already known the new number
    // is discarded and rec->second is the earlier one.
    auto [rec, added] = record_of_list.try_emplace(std::move(list), static_cast<longint>(nl.records.size() + 1));
    if (added) nl.records.push_back(rec->first);
    nl.record_of[static_cast<std::size_t>(g)] = rec->second;
  }
}
