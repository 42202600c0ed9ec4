/*
 * Builds the HTML for the testability shares of one model and the table that sets two models side
 * by side. The figures come from model_figures, which decides from the relations present whether
 * the port and the register shares count. Both section writers read the resulting known flags
 * before they print a share, so a share that was not computed leads to a note and not to a
 * misleading zero. Rows go straight to the stream in page order, and text taken from a model
 * passes through html_escape on the way.
 */
#include "report/figures_section.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "common/number_text.h"
#include "graph/scan_answers.h"
#include "report/html.h"
#include "report/unit_facts.h"

namespace {

// The share text is escaped here, but the label and the relation go out as they are, so they must
// be literals free of markup characters.
void share_row(std::ostream& out, const char* label, const char* relation, tshare s) {
  out << "<tr><th>" << label << " <small>(" << relation << ")</small></th><td>" << html_escape(share_text(s))
      << "</td></tr>\n";
}

// Counts the entries of R whose type in ELT is kInsertedType. The lookup uses find because the
// model is const; a register without a type entry counts as not inserted.
std::size_t inserted_registers(const tuua& u) {
  return static_cast<std::size_t>(std::count_if(u.R.begin(), u.R.end(), [&](tid r) {
    const auto t = u.ELT.find(r);
    return t != u.ELT.end() && t->second == kInsertedType;
  }));
}

// "+3", "-2", "0".
std::string count_change(std::size_t before, std::size_t after) {
  // Sizes are unsigned, so the smaller is taken from the larger and the sign is written by hand:
  // 12 before and 9 after give "-3", where 9 - 12 would wrap to a huge number.
  if (after == before) return "0";
  return after > before ? "+" + grouped(after - before) : "-" + grouped(before - after);
}

struct tcompared {
  const char* label;
  tshare ttestability_figures::*share;
  bool ttestability_figures::*known;
  const char* lacking;  // what a model without the figure lacks
};

// One entry per share, in the order of the comparison rows. Member pointers tie each share to the
// flag that says whether it is known, so another share needs an entry here and no change to the
// loop in comparison_section.
constexpr tcompared kCompared[] = {
    {"Element inputs fed", &ttestability_figures::fed_inputs, &ttestability_figures::ports_known,
     "register access (TDR, TRV)"},
    {"Element outputs observed", &ttestability_figures::observed_outputs, &ttestability_figures::ports_known,
     "register access (TDR, TRV)"},
    {"Test registers controllable", &ttestability_figures::controllable, &ttestability_figures::registers_known,
     "test registers (TIR, TOR)"},
    {"Test registers observable", &ttestability_figures::observable, &ttestability_figures::registers_known,
     "test registers (TIR, TOR)"},
    {"Feeding registers served", &ttestability_figures::fed_served, &ttestability_figures::registers_known,
     "test registers (TIR, TOR)"},
    {"Reading registers served", &ttestability_figures::read_served, &ttestability_figures::registers_known,
     "test registers (TIR, TOR)"},
};

}  // namespace

ttestability_figures model_figures(truua& u, const tsource_names& names) {
  fill_owners(u);
  // One filled relation of a pair is enough: a model with TDR entries and an empty TRV still
  // counts as holding register access.
  const bool access = !u.TDR.empty() || !u.TRV.empty();
  const bool test_registers = !u.TIR.empty() || !u.TOR.empty();
  return testability_figures(u, names, access, test_registers);
}

void figures_section(const truua& u, const tsource_names& names, const ttestability_figures& f, std::ostream& out) {
  out << "<h3>How testable</h3>\n";
  // The return comes before registers_known is looked at, so without register access the register
  // shares are not shown either.
  if (!f.ports_known) {
    out << "<p class=\"missing\">The model holds no register access (TDR, TRV): ufm analyse computes it.</p>\n";
    return;
  }
  out << "<div class=\"table-box\"><table id=\"figures\"><tbody>\n";
  share_row(out, "Element inputs fed by a unit input or a register", "I, TDR", f.fed_inputs);
  share_row(out, "Element outputs observed at a unit output or a register", "I, TRV", f.observed_outputs);
  if (f.registers_known) {
    share_row(out, "Test registers controllable", "CTR of ATIR", f.controllable);
    share_row(out, "Test registers observable", "OBS of ATOR", f.observable);
    share_row(out, "Feeding registers served", "CTDR of ATDR", f.fed_served);
    share_row(out, "Reading registers served", "OTRV of ATRV", f.read_served);
  }
  out << "</tbody></table></div>\n";
  if (!f.registers_known)
    out << "<p class=\"missing\">The model holds no test registers (TIR, TOR): ufm analyse finds them.</p>\n";
  if (f.groups.empty()) {
    out << "<p class=\"ok\" id=\"port-groups-none\">Every counted element port is fed and observed.</p>\n";
    return;
  }
  out << "<p>Ports not testable: " << grouped(f.failing_ports) << ", in " << grouped(f.groups.size())
      << (f.groups.size() == 1 ? " group" : " groups") << " by cause and place; the largest first:</p>\n"
      << "<ol id=\"port-groups\">\n";
  // The groups are taken from the front and not sorted here, so they have to arrive with the
  // largest first for the sentence above the list to hold.
  const std::size_t shown = std::min(kListedGroups * 2, f.groups.size());
  // Counts down to the ports of the groups left out: with 40 failing ports and listed groups of 25
  // and 9, the closing note says 6. This needs failing_ports to be the sum of all group sizes; a
  // smaller value could wrap below zero.
  std::size_t rest = f.failing_ports;
  for (std::size_t k = 0; k < shown; ++k) {
    out << "<li>" << html_escape(group_words(u, names, f.groups[k])) << "</li>\n";
    rest -= f.groups[k].ports.size();
  }
  out << "</ol>\n";
  if (shown < f.groups.size()) {
    out << "<p class=\"note\" id=\"port-groups-more\">And " << grouped(f.groups.size() - shown) << " more groups ("
        << grouped(rest) << (rest == 1 ? " port" : " ports") << ").</p>\n";
  }
}

void comparison_section(truua& after, truua& before, const std::string& before_file, std::ostream& out) {
  const tsource_names none;
  const ttestability_figures fa = model_figures(after, none);
  const ttestability_figures fb = model_figures(before, none);
  out << "<h2 id=\"before-after\">Before and after</h2>\n<p>Compared with the model "
      << html_escape(std::filesystem::path(before_file).filename().string()) << " (unit " << html_escape(before.name)
      << ").</p>\n";
  out << "<div class=\"table-box\"><table "
         "id=\"comparison\"><thead><tr><th>Figure</th><th>Before</th><th>After</th><th>Change</th></tr>"
         "</thead><tbody>\n";
  // Notes are gathered while the rows are written and printed after the closing tags, because a
  // paragraph may not stand between table rows.
  std::vector<std::string> lacking;
  for (const tcompared& c : kCompared) {
    const bool b = fb.*c.known, a = fa.*c.known;
    if (!a || !b) {
      // At least one flag is false here, so a true b means that the after model lacks the figure,
      // and a true a that the before model does.
      lacking.push_back(std::string(c.label) + ": " +
                        (b   ? "the after model holds no "
                         : a ? "the before model holds no "
                             : "neither model holds ") +
                        c.lacking + ".");
      continue;
    }
    out << "<tr><th>" << c.label << "</th><td>" << html_escape(share_text(fb.*c.share)) << "</td><td>"
        << html_escape(share_text(fa.*c.share)) << "</td><td>"
        << html_escape(share_change_text(fb.*c.share, fa.*c.share)) << "</td></tr>\n";
  }
  // No note is added when this row is left out, since the two port shares in kCompared already
  // give one.
  if (fa.ports_known && fb.ports_known) {
    out << "<tr><th>Ports not testable</th><td>" << grouped(fb.failing_ports) << "</td><td>"
        << grouped(fa.failing_ports) << "</td><td>" << count_change(fb.failing_ports, fa.failing_ports)
        << "</td></tr>\n";
  }
  // These are plain sizes that need no known flag; an empty relation shows as 0. The before value
  // stands first, as count_change expects.
  const struct {
    const char* label;
    std::size_t b, a;
  } counts[] = {
      {"Elements", before.E.size(), after.E.size()},
      {"Registers", before.R.size(), after.R.size()},
      {"Registers inserted by loop cutting", inserted_registers(before), inserted_registers(after)},
      {"Element ports", before.P.size(), after.P.size()},
      {"Wires", before.C.size(), after.C.size()},
      {"Paths", before.RO.size(), after.RO.size()},
      {"Scan registers (SCAN)", before.SCAN.size(), after.SCAN.size()},
      {"Flip-flops of the scan registers", flip_flops(before, before.SCAN), flip_flops(after, after.SCAN)},
  };
  for (const auto& c : counts) {
    out << "<tr><th>" << c.label << "</th><td>" << grouped(c.b) << "</td><td>" << grouped(c.a) << "</td><td>"
        << count_change(c.b, c.a) << "</td></tr>\n";
  }
  out << "</tbody></table></div>\n";
  for (const std::string& l : lacking) out << "<p class=\"missing\">" << html_escape(l) << "</p>\n";
}
