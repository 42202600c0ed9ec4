/*
 * Shrinks an overfull list of circuit inputs or outputs by replacing runs of ports with wider ones
 * that carry the same bits. Each direction gets its own tgrouper, which first merges buses and
 * then packs the tail if the count is still too high. Both steps rewrite the port vector inside
 * the netlist and share one set of taken names, so a new port cannot clash with an existing one.
 * Signals for merged buses are collected on the side and appended to the netlist after the run.
 */
#include "frontend/port_groups.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace {

// The bus name and bit index of a port named `x[3]`, or false.
bool bus_bit(const std::string& name, std::string& base, long& index) {
  // The shortest name that qualifies has four characters, as in `x[3]`.
  if (name.size() < 4 || name.back() != ']') return false;
  const std::string s = name.substr(0, name.size() - 1);
  std::size_t digits = s.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
  const std::size_t count = s.size() - digits;
  // Six digits at most keep std::stol within the range of long, and digits < 2 refuses a name with
  // nothing before the bracket. For `mem[12]`, s is `mem[12`, digits stops at 4, the base is `mem`
  // and the index 12. Only the last bracket counts, so `a[1][2]` is bit 2 of `a[1]`.
  if (count == 0 || count > 6 || digits < 2 || s[digits - 1] != '[') return false;
  base = s.substr(0, digits - 1);
  index = std::stol(s.substr(digits));
  return true;
}

// Joins the members' bits in the order given, so the caller's order decides which member takes the
// lowest positions of the new port.
tnlgate merged(const std::string& name, const std::vector<tnlgate>& members) {
  tnlgate g;
  g.name = name;
  for (const tnlgate& m : members) {
    g.bits.insert(g.bits.end(), m.bits.begin(), m.bits.end());
    g.width += m.width;
  }
  return g;
}

// Names up to three members and, when there are more, the last one: four ports give "a, b, c … d".
std::string member_list(const std::vector<tnlgate>& members) {
  std::string s;
  const std::size_t shown = std::min<std::size_t>(members.size(), 3);
  for (std::size_t i = 0; i < shown; ++i) s += (i ? ", " : "") + members[i].name;
  if (members.size() > shown) s += " … " + members.back().name;
  return s;
}

// Groups the ports of one direction. run() does the work and is meant to be called once; signals_
// is filled by it and read afterwards.
class tgrouper {
 public:
  tgrouper(tnetlist& nl, std::vector<tnlgate>& ports, const std::string& direction, const std::string& prefix)
      : nl_(nl), ports_(ports), direction_(direction), prefix_(prefix) {
    // Names of all three directions are collected, since an input group must not take the name of
    // an output either.
    for (const auto* group : {&nl.circuit.in, &nl.circuit.inout, &nl.circuit.out}) {
      for (const tnlgate& g : *group) taken_.insert(g.name);
    }
  }

  bool run() {
    if (ports_.size() <= kOwnerMaxGates) return false;
    const std::size_t before = ports_.size();
    buses();
    pack();
    nl_.notes.push_back("the circuit has " + std::to_string(before) + " " + direction_ +
                        "s, more than a record holds (" + std::to_string(kOwnerMaxGates) + "); they are grouped into " +
                        std::to_string(ports_.size()) + " ports");
    return true;
  }

 private:
  // Groups the buses, each in place of its first member.
  void buses() {
    std::map<std::string, std::vector<std::pair<long, std::size_t>>> bus;  // base -> (index, position)
    for (std::size_t i = 0; i < ports_.size(); ++i) {
      std::string base;
      long index = 0;
      // A bus whose base name already belongs to a port is left ungrouped, because the group would
      // need that name.
      if (bus_bit(ports_[i].name, base, index) && !taken_.count(base)) bus[base].emplace_back(index, i);
    }
    std::vector<bool> gone(ports_.size(), false);
    std::map<std::size_t, tnlgate> at;  // first member's position -> the group
    for (auto& [base, bits] : bus) {
      // Pairs sort by index first, which gives the bit order of the group and brings equal indices
      // together for the check that follows.
      std::sort(bits.begin(), bits.end());
      const bool distinct = std::adjacent_find(bits.begin(), bits.end(), [](const auto& a, const auto& b) {
                              return a.first == b.first;
                            }) == bits.end();
      // A lone bit gains nothing from grouping, and a repeated index leaves the bit order
      // undecided, so both stay as single ports.
      if (bits.size() < 2 || !distinct) continue;
      std::vector<tnlgate> members;
      std::size_t first = ports_.size();
      for (auto [index, pos] : bits) {
        members.push_back(ports_[pos]);
        gone[pos] = true;
        first = std::min(first, pos);
      }
      tnlgate g = merged(base, members);
      nl_.grouped_ports += members.size();
      ++nl_.port_groups;
      taken_.insert(base);
      nl_.notes.push_back(direction_ + "s " + member_list(members) + " (" + std::to_string(members.size()) +
                          ") are one bus: the " + direction_ + " " + base + ", lowest index first");
      // A signal holds one offset for all its bits, so it can describe the bus only when no index
      // is missing. Indices 2, 3, 4 give 4 - 2 + 1 = 3 and match three members; 0 and 2 give 3
      // against two members, and no signal is added.
      if (bits.back().first - bits.front().first + 1 == static_cast<long>(bits.size())) {
        signals_.push_back({base, g.bits, static_cast<int>(bits.front().first), "", 0});
      }
      at.emplace(first, std::move(g));
    }
    std::vector<tnlgate> kept;
    for (std::size_t i = 0; i < ports_.size(); ++i) {
      // The position of a first member is both in `at` and marked gone: the group is put there and
      // the member itself is skipped. Ports outside a bus keep their relative order.
      if (auto g = at.find(i); g != at.end()) kept.push_back(std::move(g->second));
      if (!gone[i]) kept.push_back(std::move(ports_[i]));
    }
    ports_ = std::move(kept);
  }

  // Keeps the first ports as they are and packs the fewest last ones into
  // groups of at most kOwnerMaxGates so that the count fits.
  void pack() {
    const std::size_t n = ports_.size();
    if (n <= kOwnerMaxGates) return;
    // Finds the smallest number of groups that can take what does not stay single. With a limit of
    // 255 and 600 ports, one group would have to hold 600 - 254 = 346, too many; two groups leave
    // 253 ports single and share 347.
    std::size_t groups = 1;
    while (groups < kOwnerMaxGates && n - (kOwnerMaxGates - groups) > groups * kOwnerMaxGates) ++groups;
    const std::size_t keep = kOwnerMaxGates - groups;
    std::vector<tnlgate> rest(ports_.begin() + static_cast<std::ptrdiff_t>(keep), ports_.end());
    ports_.resize(keep);
    // Rounded up, so that the loop makes no more than `groups` ports. In the example above, 347
    // ports are split into 174 and 173.
    const std::size_t each = (rest.size() + groups - 1) / groups;
    int k = 0;
    for (std::size_t at = 0; at < rest.size(); at += each) {
      std::vector<tnlgate> members(rest.begin() + static_cast<std::ptrdiff_t>(at),
                                   rest.begin() + static_cast<std::ptrdiff_t>(std::min(rest.size(), at + each)));
      std::string name;
      // Counts on past names that are taken; k is not reset between groups.
      do name = prefix_ + std::to_string(++k);
      while (taken_.count(name));
      taken_.insert(name);
      nl_.notes.push_back(direction_ + "s " + member_list(members) + " (" + std::to_string(members.size()) +
                          ") are carried by the " + direction_ + " " + name + ", in that order");
      nl_.grouped_ports += members.size();
      ++nl_.port_groups;
      ports_.push_back(merged(name, members));
    }
  }

 public:
  std::vector<tnlsignal> signals_;

 private:
  tnetlist& nl_;
  // Refers to a port list inside nl_, so changes here are changes to the circuit.
  std::vector<tnlgate>& ports_;
  std::string direction_, prefix_;
  std::set<std::string> taken_;
};

}  // namespace

bool group_circuit_ports(tnetlist& nl) {
  bool any = false;
  const std::pair<std::vector<tnlgate>*, const char*> groups[] = {{&nl.circuit.in, "input"},
                                                                  {&nl.circuit.out, "output"}};
  const char* prefixes[] = {"$in", "$out"};
  for (std::size_t i = 0; i < 2; ++i) {
    // Built anew for each direction, so that the names given to input groups are already taken
    // when the outputs are grouped.
    tgrouper g(nl, *groups[i].first, groups[i].second, prefixes[i]);
    if (g.run()) {
      any = true;
      nl.signals.insert(nl.signals.end(), g.signals_.begin(), g.signals_.end());
    }
  }
  return any;
}

std::string grouped_ports_text(const tnetlist& nl) {
  return std::to_string(nl.grouped_ports) + " unit ports grouped into " + std::to_string(nl.port_groups) +
         (nl.port_groups == 1 ? " port" : " ports");
}
