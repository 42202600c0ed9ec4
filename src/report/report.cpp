/*
 * Loads one or two models and writes a single HTML page about the first, with style, script and
 * drawings inside it. run_report does the loading and the file handling; write_report lays out the
 * page from top to bottom: figures and check, the comparison if there is a second model, pictures,
 * registers, loops and the script. gather_facts runs once and its result feeds the register and
 * loop tables, while the sections above them read the model itself. Relations a model does not
 * hold lead to a note in their section and not to an error, so a partly analysed model still gives
 * a page.
 */
#include "report/report.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "analysis/check_report.h"
#include "common/errors.h"
#include "common/number_text.h"
#include "common/safe_output.h"
#include "common/timing.h"
#include "graph/register_graph.h"
#include "graph/scan_answers.h"
#include "model/picture.h"
#include "report/figures_section.h"
#include "report/html.h"
#include "report/page_style.h"
#include "report/register_picture.h"
#include "report/svg.h"
#include "report/unit_facts.h"

namespace {

// A drawing is shown only where it can be read.  Graphviz writes its labels
// at 10 pt; the page scales a drawing down to its width (about 1,000 pt in
// a window 1,400 pixels wide), and beyond kDrawingWidth, twice that, the
// labels shrink below 7 pixels.  Measured on the ITC'99 and ISCAS'89 units
// in Chromium, the element drawing came out: s27 (13 elements) 744 pt
// wide, b02 (24 elements) 2,316 pt, b01 (45) 2,259 pt, b09 (58) 3,886 pt,
// b03 (93) 5,983 pt, s298 (133) 2,839 pt; so a unit of more than
// kElementDrawingLimit elements is not laid out at all.  The register
// graph: b14 (16 registers, 72 arrows) 854 pt in 0.04 s, b15 (43, 344)
// 2,358 pt, b04 (66, 596) 2,330 pt in 0.7 s, b12 (121, 1,533) 4,716 pt in
// 16 s, b07 (49, 1,120) 33 s, gate-level b14 (245, 20,512) over 5 minutes;
// so beyond kRegisterArrowLimit arrows it is not laid out.
constexpr double kDrawingWidth = 2000;  // pt
constexpr std::size_t kElementDrawingLimit = 60;
constexpr std::size_t kRegisterArrowLimit = 600;
// Either register limit alone rules the drawing out, so a unit with few arrows but more registers
// than this is not laid out either.
constexpr std::size_t kRegisterPictureLimit = 1500;
// A list of more than kFoldAbove entries shows its first kFoldShown and
// folds the rest behind "and N more".
constexpr std::size_t kFoldAbove = 5;
constexpr std::size_t kFoldShown = 3;

// The label is escaped but extra is written as it is, because callers pass markup in it; text from
// a model must not go there unescaped.
void fact(std::ostream& out, const std::string& label, std::size_t n, const std::string& extra = "") {
  out << "<div class=\"fact\"><b>" << grouped(n) << "</b>" << html_escape(label) << extra << "</div>\n";
}

// Writes the items from `from` up to but not including `to`; the caller keeps `to` within the size
// of the list.
void list_items(std::ostream& out, const std::vector<std::string>& items, std::size_t from, std::size_t to) {
  out << "<ul class=\"list\">";
  for (std::size_t i = from; i < to; ++i) out << "<li>" << html_breakable(items[i]) << "</li>";
  out << "</ul>";
}

// The flag known keeps two kinds of empty list apart: "not computed" when the model lacks the
// relation, "none" when it was computed and holds nothing. Five items are shown in full; six show
// three and fold the others behind "and 3 more".
void list_cell(std::ostream& out, const std::vector<std::string>& items, bool known) {
  out << "<td>";
  if (!known) {
    out << "<span class=\"missing\">not computed</span>";
  } else if (items.empty()) {
    out << "none";
  } else if (items.size() <= kFoldAbove) {
    list_items(out, items, 0, items.size());
  } else {
    list_items(out, items, 0, kFoldShown);
    out << "<details class=\"more\"><summary>and " << grouped(items.size() - kFoldShown) << " more</summary>";
    list_items(out, items, kFoldShown, items.size());
    out << "</details>";
  }
  out << "</td>";
}

// A loop's path, "a → b → c → ...": a long one shows its first steps and
// folds the rest, as list_cell does.
void path_cell(std::ostream& out, const std::string& path) {
  static const std::string arrow = " → ";
  constexpr std::size_t kPathFoldAbove = 8, kPathShown = 4;
  // Positions are in bytes and point past each arrow. A path without an arrow has the single start
  // 0 and counts as one step.
  std::vector<std::size_t> starts{0};  // where each step begins
  for (std::size_t at = path.find(arrow); at != std::string::npos; at = path.find(arrow, at + arrow.size())) {
    starts.push_back(at + arrow.size());
  }
  out << "<td>";
  if (starts.size() <= kPathFoldAbove) {
    out << html_breakable(path);
  } else {
    // The fifth step begins here. For a path of 9 steps the text before it, less its last arrow,
    // shows steps 1 to 4, and the fold holds the other 5. The arrow taken off is written again by
    // hand before the fold, so that the path is seen to go on.
    const std::size_t cut = starts[kPathShown];
    out << html_breakable(path.substr(0, cut - arrow.size())) << " →<details class=\"more\"><summary>and "
        << grouped(starts.size() - kPathShown) << " more steps</summary>" << html_breakable(path.substr(cut))
        << "</details>";
  }
  out << "</td>";
}

void missing(std::ostream& out, const std::string& what) {
  out << "<p class=\"missing\">" << html_with_code(what) << "</p>\n";
}

// The elements by type, the most frequent first: for a unit too large to draw.
void element_types(const truua& u, std::ostream& out) {
  struct tcount {
    std::size_t elements = 0, registers = 0;
  };
  std::map<std::string, tcount> types;
  for (tid el : u.E) {
    auto it = u.ELT.find(el);
    // Elements without a type entry are counted together under the empty string, which the table
    // shows as "no type".
    tcount& c = types[it == u.ELT.end() ? std::string() : it->second];
    ++c.elements;
    c.registers += u.R.contains(el);
  }
  std::vector<std::pair<std::string, tcount>> rows(types.begin(), types.end());
  // The map hands the rows over in order of type name, and the stable sort keeps that order among
  // types with equally many elements, so the same model gives the same table each time.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.second.elements > b.second.elements; });
  out << "<div class=\"table-box\"><table class=\"sortable narrow\" id=\"type-table\"><thead><tr><th>Type</th>"
         "<th class=\"num\">Elements</th><th class=\"num\">Registers among them</th></tr></thead><tbody>\n";
  for (const auto& [type, c] : rows) {
    out << "<tr><td>" << (type.empty() ? "<span class=\"missing\">no type</span>" : html_breakable(type))
        << "</td><td class=\"num\">" << grouped(c.elements) << "</td><td class=\"num\">" << grouped(c.registers)
        << "</td></tr>\n";
  }
  out << "</tbody></table></div>\n";
}

// The two answers to which registers to scan: SCAN as the model holds it,
// which the model does not say how it was chosen, and the fewest registers
// that break every feedback cycle, as `ufm scan` finds them.
void scan_answers(const truua& u, const tfewest_beside& fewest, std::ostream& out) {
  const std::size_t all = flip_flops(u, u.R);
  out << "<p id=\"scan-choice\">Scan registers (SCAN): " << grouped(u.SCAN.size()) << ", with "
      << grouped(flip_flops(u, u.SCAN)) << " of " << grouped(all) << " flip-flops. "
      << html_with_code(
             "By default `ufm analyse` chooses them by scores, so that controllable test registers load "
             "the registers feeding logic and observable ones read those reading it; with `--scan "
             "fewest` they are the fewest registers that break every feedback cycle.");
  // The graph of the search is consulted only if the search was made; otherwise the page makes no
  // statement about the cycles that SCAN leaves.
  if (fewest.searched) {
    out << (breaks_every_cycle(fewest.scan.graph, u.SCAN)
                ? " These break every feedback cycle between registers."
                : " These leave feedback cycles between registers, which sequential test generation must handle.");
  }
  out << "</p>\n<p id=\"fewest-scan\">"
      << html_with_code("The fewest registers that break every feedback cycle (`ufm scan`): ")
      << html_escape(grouped_numbers(beside_words(u, fewest)));
  // SCAN need not hold the same registers as the set found. If that set is proven the smallest, an
  // equally large SCAN that also breaks every cycle is a fewest set in its own right. Without the
  // proof a smaller set might exist, so nothing is claimed.
  if (fewest.searched && fewest.scan.fvs.optimal() && u.SCAN.size() == fewest.scan.chosen.size() &&
      breaks_every_cycle(fewest.scan.graph, u.SCAN)) {
    out << "; SCAN is such a set";
  }
  out << ".</p>\n";
}

// Writes the opening section: figures, counts, the scan answers, the consistency check and the
// verdict on testability. The model is not const because model_figures needs one it may change.
void glance(truua& u, const tunit_facts& f, const tsource_names& names, std::ostream& out) {
  out << "<h2 id=\"glance\">At a glance</h2>\n";
  figures_section(u, names, model_figures(u, names), out);
  out << "<div class=\"facts\">\n";
  fact(out, "elements", u.E.size());
  fact(out, "registers", u.R.size(), f.inserted ? " <small>(" + grouped(f.inserted) + " inserted)</small>" : "");
  fact(out, "element ports", u.P.size());
  fact(out, "unit inputs", u.PI.size());
  fact(out, "unit outputs", u.PO.size());
  fact(out, "wires", u.C.size());
  fact(out, "paths", u.RO.size());
  fact(out, "scan registers", u.SCAN.size());
  const tfewest_beside fewest = fewest_beside(u);
  if (fewest.searched) fact(out, "fewest registers that break every feedback cycle", fewest.scan.chosen.size());
  out << "</div>\n";
  scan_answers(u, fewest, out);

  const tcheck_report r = check_model(u);
  // The check report is printed as plain text into a string first, so that each of its lines can
  // be escaped and become a list item.
  std::ostringstream words;
  print_check_report(u, r, words, names);
  out << "<h3>Consistency check</h3>\n<p class=\"" << (r.passed() ? "ok" : "bad") << "\" id=\"check-verdict\">"
      << (r.passed() ? "The check passes." : "The check fails.") << "</p>\n<ul>";
  std::istringstream lines(words.str());
  for (std::string line; std::getline(lines, line);) out << "<li>" << html_breakable(line) << "</li>";
  out << "</ul>\n<h3>Testability</h3>\n";
  if (!f.has_access) {
    missing(out, "The model holds no register access (TDR, TRV): `ufm analyse` computes it.");
    return;
  }
  const std::string verdict = testability_words(u, names);
  // The colour and the explanation below hang on the verdict beginning with "yes", so a change to
  // the wording of testability_words has to keep that start. Searching backwards from position 0
  // tests the beginning alone.
  const bool yes = verdict.rfind("yes", 0) == 0;
  out << "<p class=\"" << (yes ? "ok" : "bad") << "\" id=\"testable\">Testable: " << html_escape(verdict) << ".</p>\n";
  if (!yes) {
    out << "<p>A port is tested through registers and unit ports: its value must come from a unit input or a "
           "register, and reach a unit output or a register. The port named above is the first, in port order, "
           "for which the analysis found no such path; scan registers or loop cutting change what can be "
           "reached.</p>\n";
  }
}

// Tries the register graph, then the element drawing, each with a fallback when it cannot be
// shown. A drawing goes into the page as the markup it is, without escaping, while the names
// inside it are quoted for Graphviz when the dot text is written.
void pictures(truua& u, const tsource_names& names, std::ostream& out) {
  out << "<h2 id=\"pictures\">Pictures</h2>\n<p class=\"legend\">"
         "<span><i class=\"swatch\" style=\"background:#fff\"></i>element (registers as boxes)</span>"
         "<span><i class=\"swatch\" style=\"background:#9fd3f5\"></i>scan register</span>"
         "<span><i class=\"swatch\" style=\"background:#ffc857\"></i>register inserted by loop cutting</span></p>\n";
  out << "<h3>Registers</h3>\n<p>One node per register; an arrow where data passes from one register to another "
         "through logic.</p>\n";
  std::string why;
  const tregister_graph g = register_graph(u);
  // Built once because two tests use it: the limits on registers and arrows before the layout, and
  // the width of the drawing after it.
  const std::string too_dense = "The register graph (" + grouped(g.registers.size()) + " registers, " +
                                grouped(g.edges.size()) +
                                " arrows) is too dense to draw legibly at the width of a page: the table of "
                                "registers below lists what loads and observes each; `ufm dot --registers --svg` "
                                "draws it.";
  // Tested before Graphviz is started, since the layout itself is what takes minutes on a dense
  // graph. The width is known only after a layout, so it needs the second test below.
  if (g.registers.size() > kRegisterPictureLimit || g.edges.size() > kRegisterArrowLimit) {
    missing(out, too_dense);
  } else {
    std::ostringstream dot;
    write_register_dot(u, g, dot, names);
    const std::string svg = render_svg(dot.str(), why);
    if (svg.empty()) {
      missing(out, "No picture: " + why);
    } else if (svg_width_pt(svg) > kDrawingWidth) {
      missing(out, too_dense);
    } else {
      out << "<div class=\"picture\" id=\"register-graph\">" << svg << "</div>\n";
    }
  }
  out << "<h3>Elements</h3>\n";
  // There are three ways out of this block. A failed layout gives its reason and ends the section,
  // a drawing narrow enough is shown and ends it, and one too wide falls through to the table of
  // types, where units above the limit arrive directly.
  if (u.E.size() <= kElementDrawingLimit) {
    std::ostringstream dot;
    write_dot(u, dot, kElementDrawingLimit, picture_labels(u, names));
    const std::string svg = render_svg(dot.str(), why);
    if (svg.empty()) {
      missing(out, "No picture: " + why);
      return;
    }
    if (svg_width_pt(svg) <= kDrawingWidth) {
      out << "<div class=\"picture\" id=\"element-graph\">" << svg << "</div>\n";
      return;
    }
  }
  out << "<p class=\"note\">A drawing of the unit's " << grouped(u.E.size())
      << " elements would be too small to read at the width of a page: they are counted by type below; "
         "<code>ufm dot --svg</code> draws every element.</p>\n";
  element_types(u, out);
}

// Writes one row per register from the gathered facts. The notes on missing relations do not end
// the section: number, name, type and width are still worth listing, and the cells concerned say
// "not computed".
void registers(const tunit_facts& f, std::ostream& out) {
  out << "<h2 id=\"registers\">Registers</h2>\n";
  if (!f.has_access) missing(out, "The model holds no register access (TDR, TRV): `ufm analyse` computes it.");
  if (!f.has_test_registers) missing(out, "The model holds no test registers (TIR, TOR): `ufm analyse` finds them.");
  out << "<input class=\"filter\" data-table=\"register-table\" placeholder=\"Filter registers\">\n"
         "<div class=\"table-box\"><table class=\"sortable\" "
         "id=\"register-table\"><thead><tr><th>No.</th><th>Name</th><th>Type</th>"
         "<th>Width</th><th>Loaded from</th><th>Observed at</th><th>Test input registers</th>"
         "<th>Test output registers</th><th>Scan</th><th>Inserted into</th></tr></thead><tbody>\n";
  for (const tregister_row& r : f.registers) {
    // A row can carry both classes. The data attributes repeat the two flags as 1 or 0, since a
    // bool is streamed as a number by default.
    out << "<tr class=\""
        << (r.scan && r.inserted ? "scan inserted"
            : r.scan             ? "scan"
            : r.inserted         ? "inserted"
                                 : "")
        << "\" data-register=\"" << r.id << "\" data-scan=\"" << r.scan << "\" data-inserted=\"" << r.inserted
        << "\"><td class=\"num\">" << r.id << "</td><td>" << html_breakable(r.name) << "</td><td>"
        << html_breakable(r.type) << "</td><td class=\"num\">" << r.width << "</td>";
    // Sources and observers count as known from either register access or the transparency paths,
    // whereas the two test register columns need TIR or TOR entries.
    list_cell(out, r.loaded_from, f.has_access || f.has_paths);
    list_cell(out, r.observed_at, f.has_access || f.has_paths);
    list_cell(out, r.test_inputs, f.has_test_registers);
    list_cell(out, r.test_outputs, f.has_test_registers);
    out << "<td class=\"scan-mark\">" << (r.scan ? "scan" : "") << "</td><td class=\"inserted-mark\">"
        << html_breakable(r.connection) << "</td></tr>\n";
  }
  out << "</tbody></table></div>\n";
}

void loops(const tunit_facts& f, std::ostream& out) {
  out << "<h2 id=\"loops\">Loops</h2>\n";
  // Without paths no loops can be looked for, but a model that already holds inserted registers
  // goes on, as its loops are described through those.
  if (!f.inserted && !f.has_paths) {
    missing(out,
            "The model holds no transparency paths (RO): the loops are found on the paths that `ufm analyse` "
            "computes.");
    return;
  }
  if (f.inserted) {
    out << "<p>Loop cutting inserted " << grouped(f.inserted)
        << " registers (listed in the table above with the wire each "
        << "sits in). The register loops that now run through them and through no other register: "
        << grouped(f.loops_total) << ".</p>\n";
  } else {
    out << "<p>The scans of the loop cutting find " << grouped(f.loops_total)
        << " loops that no other register interrupts (register loops along one path, virtual loops chained through "
           "elements); <code>loopcut</code> would insert a register into each.</p>\n";
  }
  if (f.loops.empty()) return;
  // loops_total counts all loops found and may exceed the rows gathered, so the reader is told
  // when the table is only the beginning of the list.
  if (f.loops.size() < f.loops_total)
    out << "<p class=\"note\">The first " << grouped(f.loops.size()) << " are listed.</p>\n";
  out << "<input class=\"filter\" data-table=\"loop-table\" placeholder=\"Filter loops\">\n"
         "<div class=\"table-box\"><table class=\"sortable\" id=\"loop-table\"><thead><tr><th>"
      << (f.inserted ? "Broken by" : "Kind") << "</th><th>Register</th><th>Path</th></tr></thead><tbody>\n";
  for (const tloop_row& l : f.loops) {
    out << "<tr><td>" << html_breakable(l.kind) << "</td><td>" << html_breakable(l.register_name) << "</td>";
    // The path has a cell writer of its own because it is one string with arrows and not a list of
    // items.
    path_cell(out, l.path);
    out << "</tr>\n";
  }
  out << "</tbody></table></div>\n";
}

}  // namespace

void write_report(truua& u, const std::string& model_file, std::ostream& out, const tsource_names& names, truua* before,
                  const std::string& before_file) {
  // IPSI is the inverse of PSI, from port to element: an element 7 with ports 1 and 2 gives
  // IPSI[1] = 7 and IPSI[2] = 7. A map that already has entries is left alone. This comes first so
  // that the sections below find the owners in place.
  if (u.IPSI.empty()) {
    for (const auto& [el, ports] : u.PSI) {
      for (tid p : ports) u.IPSI[p] = el;
    }
  }
  const tunit_facts f = gather_facts(u, 500, names);
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Testability of "
      << html_escape(u.name) << "</title>\n<style>" << kReportStyle << "</style>\n</head>\n<body>\n"
      << "<h1>Testability of <span id=\"unit-name\">" << html_escape(u.name) << "</span></h1>\n<p class=\"sub\">Model "
      << html_escape(std::filesystem::path(model_file).filename().string()) << "; made by ufm report.</p>\n";
  glance(u, f, names, out);
  // A null pointer means that there is no second model, and the section is left out altogether.
  if (before != nullptr) comparison_section(u, *before, before_file, out);
  pictures(u, names, out);
  registers(f, out);
  loops(f, out);
  // The script stands at the end of the body because it looks up the tables and filters at once,
  // and they must have been parsed by then.
  out << "<script>" << kReportScript << "</script>\n</body>\n</html>\n";
}

// Puts the page beside the model: "runs/b01.ufm" gives "runs/b01.html". Only the last extension is
// replaced, and a name without one gains ".html".
std::string default_report_name(const std::string& model_file) {
  return std::filesystem::path(model_file).replace_extension(".html").string();
}

// Returns 0 when the page is in place and 2 on any failure, with the reason on err. Both models
// are loaded before the output is opened, so a model that cannot be read leaves an existing page
// untouched.
int run_report(const std::string& model_file, const std::string& output, std::ostream& out, std::ostream& err,
               const std::string& before_file) {
  const tstopwatch watch;
  truua u, before;
  std::ostringstream sections;
  // The pairs hold pointers, so the loop fills u and before themselves and not copies. An empty
  // before_file skips the second load, and before then stays unused.
  for (const auto& [model, file] : {std::pair{&u, &model_file}, std::pair{&before, &before_file}}) {
    if (file->empty()) continue;
    clear_system_error();
    if (terr e = model->LoadFormalUUA(*file, sections); e != ERR_OK) {
      err << error_text(e, "model " + *file) << "\n";
      return 2;
    }
  }
  const std::string target = output.empty() ? default_report_name(model_file) : output;
  tsafe_output file;
  if (!file.open_by_name(target)) {
    err << error_text(ERR_CREATE, target) << "\n";
    return 2;
  }
  errno = 0;  // what a failed write of the page leaves is its reason
  std::ofstream page(file.path(), std::ios::binary);
  // The names are a temporary that lives until this call returns, which is long enough because
  // write_report keeps no reference to them.
  write_report(u, model_file, page, load_names_beside(model_file, err), before_file.empty() ? nullptr : &before,
               before_file);
  // Closing flushes what is still buffered, so a full disk may show up only here. The stream is
  // therefore tested after the close and not before it.
  page.close();
  if (!page) {
    // The reason is handed over before abandon, whose own system calls could overwrite errno.
    note_system_error(errno);
    file.abandon();
  }
  // After a failed write the first test already decides, so commit is never called on an abandoned
  // file.
  if (!page || !file.commit()) {
    err << write_error_text(target) << "\n";
    return 2;
  }
  const double s = watch.seconds();
  std::error_code ec;  // the page is written: a size that cannot be had is no failure
  const std::uintmax_t bytes = std::filesystem::file_size(target, ec);
  out << "written: " << target;
  if (!ec) out << " (" << bytes << " bytes)";
  out << " in " << s << " s\n";
  return 0;
}
