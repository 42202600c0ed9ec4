/*
 * Counts the element ports that data can reach or that can be seen, groups the failing ones by
 * cause and place, and words the result. The register classes come first, since the port groups
 * ask which registers are served; the finished figures are a plain value that the printing
 * functions turn into lines. Port ownership is read from IPSI throughout, so fill_owners has to
 * run beforehand on a unit that holds just PSI. That function alone changes the unit.
 */
#include "analysis/testability_figures.h"

#include "common/number_text.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <tuple>

#include "analysis/id_groups.h"
#include "analysis/pair_lookup.h"

namespace {

// A port without an owner counts as not belonging to a register, so it stays in the port figures.
bool is_register_port(const truua& u, tid port) {
  const auto it = u.IPSI.find(port);
  return it != u.IPSI.end() && u.R.contains(it->second);
}

// 0 stands for "no owner"; the callers test for it, so no real element may carry that number.
tid owner_of(const truua& u, tid port) {
  const auto it = u.IPSI.find(port);
  return it == u.IPSI.end() ? 0 : it->second;
}

// Null means the port has no entry, which differs from an entry with an empty set: the figures
// take the latter as fed or observed. The pointer refers into the map and lasts as long as that
// entry.
const telset* access_of(const tidsetmap& access, tid port) {
  const auto it = access.find(port);
  return it == access.end() ? nullptr : &it->second;
}

// Whether a register of `regs` is served or scanned.
bool any_served(const telset& regs, const telset& served, const telset& scan) {
  // False for an empty set, hence the callers' check for emptiness before they report a port as
  // unserved.
  return std::any_of(regs.begin(), regs.end(), [&](tid r) { return served.contains(r) || scan.contains(r); });
}

// The signal without its bits: "state[2]" -> "state".
std::string signal_base(const std::string& signal) { return signal.substr(0, signal.find('[')); }

// Where a port comes from, as its group names it.
std::string port_place(const truua& u, const tsource_names& names, tid port) {
  const tid el = owner_of(u, port);
  std::string place;
  bool line = false;
  // The element's record has priority for the place; the port's record supplies it when the
  // element gives none. `line` follows whichever record gave the place.
  if (const tsource_entry* e = names.element(el)) place = source_place(*e), line = e->line > 0;
  std::string signal;
  if (const tsource_entry* p = names.port(port)) {
    if (place.empty()) place = source_place(*p), line = p->line > 0;
    // Dropping the bit index gives the bits of one bus the same place text, so they fall into one
    // group instead of one group each.
    signal = signal_base(p->signal);
  }
  // A file without a line or signal says little (the synthesis makes many
  // cells so): the element type goes with it.
  if (!line && signal.empty() && !place.empty()) {
    if (const auto t = u.ELT.find(el); t != u.ELT.end() && !t->second.empty())
      return "type " + t->second + " in " + place;
  }
  if (!place.empty() || !signal.empty()) {
    if (signal.empty()) return place;
    return place.empty() ? "signal " + signal : place + ", signal " + signal;
  }
  if (el == 0) return "no element";
  if (const auto t = u.ELT.find(el); t != u.ELT.end() && !t->second.empty()) return "type " + t->second;
  return element_label(u, names, el);
}

telset union_of(const tidsetmap& parts) {
  telset all;
  for (const auto& [key, part] : parts) all.insert(part.begin(), part.end());
  return all;
}

}  // namespace

std::string percent_text(tshare s) {
  if (s.of == 0) return "-";
  // Tenths of a percent, rounded to the nearest (halves up).
  std::size_t tenths = (2000 * s.n + s.of) / (2 * s.of);
  // Rounding alone could claim a full share: 1999 of 2000 gives (3998000 + 2000) / 4000 = 1000
  // tenths, which is held at 99.9.
  if (s.n < s.of && tenths >= 1000) tenths = 999;
  // The same at the low end: 1 of 3000 gives 5000 / 6000 = 0 tenths and is raised to 0.1.
  if (s.n > 0 && tenths == 0) tenths = 1;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " %";
}

std::string share_text(tshare s) {
  std::string text = grouped(s.n) + " of " + grouped(s.of);
  if (s.of != 0) text += " (" + percent_text(s) + ")";
  return text;
}

std::string share_change_text(tshare before, tshare after) {
  if (before.of == 0 || after.of == 0) return "-";
  // Tenths of a point, rounded to the nearest, from the exact fractions.
  const auto b = static_cast<std::int64_t>(before.n) * static_cast<std::int64_t>(after.of);
  // Both fractions are brought to the common denominator d, so their difference is exact. The
  // values are signed because a share may fall.
  const auto a = static_cast<std::int64_t>(after.n) * static_cast<std::int64_t>(before.of);
  const auto d = static_cast<std::int64_t>(before.of) * static_cast<std::int64_t>(after.of);
  const std::int64_t diff = a - b;
  // The magnitude is rounded and the sign added later, so rises and falls round alike. From 1 of 3
  // to 1 of 2: b = 2, a = 3, d = 6, and (2000 + 6) / 12 = 167 tenths, "+16.7 points".
  std::int64_t tenths = (2000 * (diff < 0 ? -diff : diff) + d) / (2 * d);
  // Must come before the raise to one tenth, or an unchanged share would show as a change.
  if (diff == 0) return "0";
  tenths = std::max<std::int64_t>(tenths, 1);
  // A change too small for one decimal still shows as one.
  return std::string(diff < 0 ? "-" : "+") + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
         " points";
}

const char* cause_words(tport_cause c) {
  switch (c) {
    case tport_cause::unfed: return "fed by no primary input and no register";
    case tport_cause::unobserved: return "observed by no primary output and no register";
    case tport_cause::fed_by_unserved: return "fed only by registers that no controllable test register loads";
    case tport_cause::read_by_unserved: return "observed only by registers that no observable test register reads";
  }
  return "";
}

void fill_owners(truua& u) {
  // An IPSI with any entry is taken as complete; nothing is merged into it.
  if (!u.IPSI.empty()) return;
  for (const auto& [el, ports] : u.PSI) {
    for (tid p : ports) u.IPSI[p] = el;
  }
}

tregister_classes register_classes(const truua& u) {
  tregister_classes c;
  c.ATDR = union_of(u.TDR);
  c.ATRV = union_of(u.TRV);
  c.ATIR = union_of(u.TIR);
  c.ATOR = union_of(u.TOR);
  // makeCTR: a test input register with an input that a primary input
  // reaches; makeOBS: a test output register with an output that reaches a
  // primary output.
  const telset fed = reached_from(u.I, u.PI);
  const tid_groups inputs = ports_by_owner(u.IPSI, u.INP);
  const tid_groups outputs = ports_by_owner(u.IPSI, u.OUTP);
  for (tid t : c.ATIR) {
    const auto& ports = inputs.of(t);
    // A test register without inputs fails here, as any_of over no ports is false; the same holds
    // below for one without outputs.
    if (std::any_of(ports.begin(), ports.end(), [&](tid q) { return fed.contains(q); })) c.CTR.insert(t);
  }
  for (tid t : c.ATOR) {
    const auto& ports = outputs.of(t);
    if (std::any_of(ports.begin(), ports.end(), [&](tid q) { return pair_from_into(u.I, q, u.PO); })) c.OBS.insert(t);
  }
  // makeCTDR: a register whose test registers include a controllable
  // (observable) one.
  auto served = [](const telset& wanted, const tidsetmap& partners, const telset& good, telset& out) {
    for (tid t : wanted) {
      const auto it = partners.find(t);
      if (it != partners.end() && intersects(it->second, good)) out.insert(t);
    }
  };
  // Needs CTR and OBS finished, as it looks for them among each register's partners. A register
  // without a partner entry is left out.
  served(c.ATDR, u.TIR, c.CTR, c.CTDR);
  served(c.ATRV, u.TOR, c.OBS, c.OTRV);
  return c;
}

ttestability_figures testability_figures(const truua& u, const tsource_names& names, bool ports_known,
                                         bool registers_known) {
  ttestability_figures f;
  f.ports_known = ports_known;
  f.registers_known = registers_known;
  tregister_classes classes;
  if (registers_known) {
    classes = register_classes(u);
    f.controllable = {classes.CTR.size(), classes.ATIR.size()};
    f.observable = {classes.OBS.size(), classes.ATOR.size()};
    f.fed_served = {classes.CTDR.size(), classes.ATDR.size()};
    f.read_served = {classes.OTRV.size(), classes.ATRV.size()};
  }
  // The register shares are already set at this point, so they are returned even when the port
  // figures are not known.
  if (!ports_known) return f;

  // (cause, where) -> the ports and, per register named, how many of them.
  struct tcollect {
    std::vector<tid> ports;
    std::map<tid, std::size_t> named;
  };
  std::map<std::pair<tport_cause, std::string>, tcollect> groups;
  auto add = [&](tport_cause c, tid port, const telset* regs) {
    // The place text is part of the key, so ports with equal cause and wording share a group; the
    // first one creates it.
    tcollect& g = groups[{c, port_place(u, names, port)}];
    g.ports.push_back(port);
    if (regs != nullptr) {
      // A set names a register once per port, so the count is the number of the group's ports that
      // this register could serve.
      for (tid r : *regs) ++g.named[r];
    }
  };

  const telset fed = reached_from(u.I, u.PI);
  for (tid ip : u.INP) {
    if (is_register_port(u, ip)) continue;
    ++f.fed_inputs.of;
    const telset* regs = access_of(u.TDR, ip);
    if (regs == nullptr && !fed.contains(ip)) {
      add(tport_cause::unfed, ip, nullptr);
      continue;
    }
    // The port counts as fed before the check for unserved registers, so it can be in this share
    // and in a group too. The failing ports may therefore outnumber those missing from the two
    // shares.
    ++f.fed_inputs.n;
    // A port that a primary input also reaches is not reported, whatever the state of its
    // registers.
    if (registers_known && regs != nullptr && !regs->empty() && !fed.contains(ip) &&
        !any_served(*regs, classes.CTDR, u.SCAN))
      add(tport_cause::fed_by_unserved, ip, regs);
  }
  for (tid op : u.OUTP) {
    if (is_register_port(u, op)) continue;
    ++f.observed_outputs.of;
    const telset* regs = access_of(u.TRV, op);
    const bool at_output = pair_from_into(u.I, op, u.PO);
    if (regs == nullptr && !at_output) {
      add(tport_cause::unobserved, op, nullptr);
      continue;
    }
    ++f.observed_outputs.n;
    if (registers_known && regs != nullptr && !regs->empty() && !at_output && !any_served(*regs, classes.OTRV, u.SCAN))
      add(tport_cause::read_by_unserved, op, regs);
  }

  for (auto& [key, g] : groups) {
    tport_group out;
    out.cause = key.first;
    out.where = key.second;
    // The ports are moved out, which is why the loop takes the groups by non-const reference; the
    // key of a map is const and is copied.
    out.ports = std::move(g.ports);
    // Groups of unfed or unobserved ports name no registers, so the loop below does not run and
    // the suggestion stays 0.
    std::size_t best = 0;
    for (const auto& [r, n] : g.named) {
      if (n > best) best = n, out.suggested = r;  // ascending: the lowest of a tie stays
    }
    f.failing_ports += out.ports.size();
    f.groups.push_back(std::move(out));
  }
  // The sizes are swapped between the two tuples, which puts larger groups first while cause and
  // place still ascend. No two groups share both, so the order is fully determined.
  std::stable_sort(f.groups.begin(), f.groups.end(), [](const tport_group& a, const tport_group& b) {
    return std::tuple(b.ports.size(), a.cause, a.where) < std::tuple(a.ports.size(), b.cause, b.where);
  });
  return f;
}

std::string group_words(const truua& u, const tsource_names& names, const tport_group& g) {
  const std::size_t n = g.ports.size();
  std::string words = grouped(n) + (n == 1 ? " port " : " ports ") + cause_words(g.cause) + ": " + g.where;
  if (n == 1) {
    // A single port: its name, and its element where the place is only a type.
    const tid port = g.ports.front();
    const std::string label = port_label(u, names, port);
    const tid el = owner_of(u, port);
    if (el != 0 && g.where.starts_with("type ")) {
      words += " (" + label + " of element " + std::to_string(el) + ", " + element_label(u, names, el) + ")";
    } else if (!g.where.ends_with("signal " + label)) {
      // With the place "counter.v:7, signal cnt", a label "cnt" is not repeated, but a label
      // "cnt[2]" is added because the place lacks the bit.
      words += " (" + label + ")";  // the place does not name the port already
    }
  }
  if (g.suggested != 0) {
    // Only the two register causes produce a suggestion, so whatever is not fed_by_unserved here
    // concerns outputs being read.
    words += "; scanning register " + std::to_string(g.suggested) + " (" + element_label(u, names, g.suggested) +
             ") would " + (g.cause == tport_cause::fed_by_unserved ? "load " : "read ") + (n == 1 ? "it" : "them");
  }
  return words;
}

void print_figures(const truua& u, const tsource_names& names, const ttestability_figures& f, std::ostream& out,
                   const std::string& indent, std::size_t listed) {
  if (f.ports_known) {
    out << indent << "element inputs fed: " << share_text(f.fed_inputs) << '\n';
    out << indent << "element outputs observed: " << share_text(f.observed_outputs) << '\n';
  }
  if (f.registers_known) {
    out << indent << "test registers controllable: " << share_text(f.controllable)
        << ", observable: " << share_text(f.observable) << '\n';
    out << indent << "registers served: feeding " << share_text(f.fed_served) << ", reading "
        << share_text(f.read_served) << '\n';
  }
  if (!f.ports_known) return;
  if (f.groups.empty()) {
    out << indent << "ports not testable: none\n";
    return;
  }
  out << indent << "ports not testable: " << f.failing_ports << " in " << f.groups.size()
      << (f.groups.size() == 1 ? " group" : " groups") << '\n';
  const std::size_t shown = std::min(listed, f.groups.size());
  // Starts at the total and loses each listed group's ports. With groups of 9, 4, 3, 2, 2, 1 and 1
  // ports and five listed, 22 - 20 leaves "and 2 more groups (2 ports)".
  std::size_t rest = f.failing_ports;
  for (std::size_t k = 0; k < shown; ++k) {
    out << indent << "  " << group_words(u, names, f.groups[k]) << '\n';
    rest -= f.groups[k].ports.size();
  }
  if (shown < f.groups.size()) {
    const std::size_t more = f.groups.size() - shown;
    out << indent << "  and " << more << (more == 1 ? " more group (" : " more groups (") << rest
        << (rest == 1 ? " port)" : " ports)") << '\n';
  }
}
