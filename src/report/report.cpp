#include "report/report.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "analysis/check_report.h"
#include "common/errors.h"
#include "common/safe_output.h"
#include "common/timing.h"
#include "graph/register_graph.h"
#include "model/picture.h"
#include "report/html.h"
#include "report/page_style.h"
#include "report/register_picture.h"
#include "report/svg.h"
#include "report/unit_facts.h"

namespace {

// Beyond these sizes a picture is condensed or left out: Graphviz takes
// minutes and nobody reads it.
constexpr std::size_t kElementDetail = 300;
constexpr std::size_t kRegisterPictureLimit = 1500;

void fact(std::ostream& out, const std::string& label, std::size_t n, const std::string& extra = "") {
  out << "<div class=\"fact\"><b>" << n << "</b>" << html_escape(label) << extra << "</div>\n";
}

void list_cell(std::ostream& out, const std::vector<std::string>& items, bool known) {
  out << "<td>";
  if (!known) {
    out << "<span class=\"missing\">not computed</span>";
  } else if (items.empty()) {
    out << "none";
  } else {
    out << "<ul class=\"list\">";
    for (const std::string& s : items) out << "<li>" << html_escape(s) << "</li>";
    out << "</ul>";
  }
  out << "</td>";
}

void missing(std::ostream& out, const std::string& what) {
  out << "<p class=\"missing\">" << html_escape(what) << "</p>\n";
}

void glance(truua& u, const tunit_facts& f, const tsource_names& names, std::ostream& out) {
  out << "<h2 id=\"glance\">At a glance</h2>\n<div class=\"facts\">\n";
  fact(out, "elements", u.E.size());
  fact(out, "registers", u.R.size(), f.inserted ? " <small>(" + std::to_string(f.inserted) + " inserted)</small>" : "");
  fact(out, "element ports", u.P.size());
  fact(out, "unit inputs", u.PI.size());
  fact(out, "unit outputs", u.PO.size());
  fact(out, "wires", u.C.size());
  fact(out, "paths", u.RO.size());
  fact(out, "scan registers", u.SCAN.size());
  out << "</div>\n";

  const tcheck_report r = check_model(u);
  std::ostringstream words;
  print_check_report(u, r, words, names);
  out << "<h3>Consistency check</h3>\n<p class=\"" << (r.passed() ? "ok" : "bad") << "\" id=\"check-verdict\">"
      << (r.passed() ? "The check passes." : "The check fails.") << "</p>\n<ul>";
  std::istringstream lines(words.str());
  for (std::string line; std::getline(lines, line);) out << "<li>" << html_escape(line) << "</li>";
  out << "</ul>\n<h3>Testability</h3>\n";
  if (!f.has_access) {
    missing(out, "The model holds no register access (TDR, TRV): `ufm analyse` computes it.");
    return;
  }
  const std::string verdict = testability_words(u, names);
  const bool yes = verdict.rfind("yes", 0) == 0;
  out << "<p class=\"" << (yes ? "ok" : "bad") << "\" id=\"testable\">Testable: " << html_escape(verdict) << ".</p>\n";
  if (!yes) {
    out << "<p>A port is tested through registers and unit ports: its value must come from a unit input or a "
           "register, and reach a unit output or a register. The port named above is the first, in port order, "
           "for which the analysis found no such path; scan registers or loop cutting change what can be "
           "reached.</p>\n";
  }
}

void pictures(truua& u, const tsource_names& names, std::ostream& out) {
  out << "<h2 id=\"pictures\">Pictures</h2>\n<p class=\"legend\">"
         "<span><i class=\"swatch\" style=\"background:#fff\"></i>element (registers as boxes)</span>"
         "<span><i class=\"swatch\" style=\"background:#9fd3f5\"></i>scan register</span>"
         "<span><i class=\"swatch\" style=\"background:#ffc857\"></i>register inserted by loop cutting</span></p>\n";
  out << "<h3>Registers</h3>\n<p>One node per register; an arrow where data passes from one register to another "
         "through logic.</p>\n";
  std::string why;
  const tregister_graph g = register_graph(u);
  if (g.registers.size() > kRegisterPictureLimit) {
    missing(out, "The unit has " + std::to_string(g.registers.size()) + " registers: too many to draw.");
  } else {
    std::ostringstream dot;
    write_register_dot(u, g, dot, names);
    const std::string svg = render_svg(dot.str(), why);
    if (svg.empty()) {
      missing(out, "No picture: " + why);
    } else {
      out << "<div class=\"picture\" id=\"register-graph\">" << svg << "</div>\n";
    }
  }
  out << "<h3>Elements</h3>\n";
  if (u.E.size() > kElementDetail) {
    out << "<p class=\"note\">The unit has " << u.E.size() << " elements, more than " << kElementDetail
        << ": the drawing shows one node per element type, with the number of wires between types.</p>\n";
  }
  std::ostringstream dot;
  write_dot(u, dot, kElementDetail, picture_labels(u, names));
  const std::string svg = render_svg(dot.str(), why);
  if (svg.empty()) {
    missing(out, "No picture: " + why);
  } else {
    out << "<div class=\"picture\" id=\"element-graph\">" << svg << "</div>\n";
  }
}

void registers(const tunit_facts& f, std::ostream& out) {
  out << "<h2 id=\"registers\">Registers</h2>\n";
  if (!f.has_access) missing(out, "The model holds no register access (TDR, TRV): `ufm analyse` computes it.");
  if (!f.has_test_registers) missing(out, "The model holds no test registers (TIR, TOR): `ufm analyse` finds them.");
  out << "<input class=\"filter\" data-table=\"register-table\" placeholder=\"Filter registers\">\n"
         "<table class=\"sortable\" id=\"register-table\"><thead><tr><th>No.</th><th>Name</th><th>Type</th>"
         "<th>Width</th><th>Loaded from</th><th>Observed at</th><th>Test input registers</th>"
         "<th>Test output registers</th><th>Scan</th><th>Inserted into</th></tr></thead><tbody>\n";
  for (const tregister_row& r : f.registers) {
    out << "<tr class=\"" << (r.scan ? "scan" : "") << (r.inserted ? "inserted" : "") << "\" data-register=\"" << r.id
        << "\" data-scan=\"" << r.scan << "\" data-inserted=\"" << r.inserted << "\"><td>" << r.id << "</td><td>"
        << html_escape(r.name) << "</td><td>" << html_escape(r.type) << "</td><td>" << r.width << "</td>";
    list_cell(out, r.loaded_from, f.has_access || f.has_paths);
    list_cell(out, r.observed_at, f.has_access || f.has_paths);
    list_cell(out, r.test_inputs, f.has_test_registers);
    list_cell(out, r.test_outputs, f.has_test_registers);
    out << "<td class=\"scan-mark\">" << (r.scan ? "scan" : "") << "</td><td class=\"inserted-mark\">"
        << html_escape(r.connection) << "</td></tr>\n";
  }
  out << "</tbody></table>\n";
}

void loops(const tunit_facts& f, std::ostream& out) {
  out << "<h2 id=\"loops\">Loops</h2>\n";
  if (!f.inserted && !f.has_paths) {
    missing(out,
            "The model holds no transparency paths (RO): the loops are found on the paths that `ufm analyse` "
            "computes.");
    return;
  }
  if (f.inserted) {
    out << "<p>Loop cutting inserted " << f.inserted << " registers (listed in the table above with the wire each "
        << "sits in). The register loops that now run through them and through no other register: " << f.loops_total
        << ".</p>\n";
  } else {
    out << "<p>The scans of the loop cutting find " << f.loops_total
        << " loops that no other register interrupts (register loops along one path, virtual loops chained through "
           "elements); `loopcut` would insert a register into each.</p>\n";
  }
  if (f.loops.empty()) return;
  if (f.loops.size() < f.loops_total) out << "<p class=\"note\">The first " << f.loops.size() << " are listed.</p>\n";
  out << "<input class=\"filter\" data-table=\"loop-table\" placeholder=\"Filter loops\">\n"
         "<table class=\"sortable\" id=\"loop-table\"><thead><tr><th>"
      << (f.inserted ? "Broken by" : "Kind") << "</th><th>Register</th><th>Path</th></tr></thead><tbody>\n";
  for (const tloop_row& l : f.loops) {
    out << "<tr><td>" << html_escape(l.kind) << "</td><td>" << html_escape(l.register_name) << "</td><td>"
        << html_escape(l.path) << "</td></tr>\n";
  }
  out << "</tbody></table>\n";
}

}  // namespace

void write_report(truua& u, const std::string& model_file, std::ostream& out, const tsource_names& names) {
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
  pictures(u, names, out);
  registers(f, out);
  loops(f, out);
  out << "<script>" << kReportScript << "</script>\n</body>\n</html>\n";
}

std::string default_report_name(const std::string& model_file) {
  return std::filesystem::path(model_file).replace_extension(".html").string();
}

int run_report(const std::string& model_file, const std::string& output, std::ostream& out, std::ostream& err) {
  const tstopwatch watch;
  truua u;
  std::ostringstream sections;
  clear_system_error();
  if (terr e = u.LoadFormalUUA(model_file, sections); e != ERR_OK) {
    err << error_text(e, "model " + model_file) << "\n";
    return 2;
  }
  const std::string target = output.empty() ? default_report_name(model_file) : output;
  tsafe_output file;
  if (!file.open_by_name(target)) {
    err << error_text(ERR_CREATE, target) << "\n";
    return 2;
  }
  errno = 0;  // what a failed write of the page leaves is its reason
  std::ofstream page(file.path(), std::ios::binary);
  write_report(u, model_file, page, load_names_beside(model_file, err));
  page.close();
  if (!page) {
    note_system_error(errno);
    file.abandon();
  }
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
