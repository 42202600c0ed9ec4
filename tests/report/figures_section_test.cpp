// The figures on the report page: above the verdict, from the model file
// alone; and the comparison with the model a cut model was made from.
#include "report/figures_section.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "report/html.h"
#include "report/report.h"
#include "report/unit_facts.h"

namespace {

// Checks the figures a report derives from a model file against those of the analysis that made
// the file, and checks the page that shows them. One analysis of the example runs on first use; it
// writes a model file and keeps its figures, and later calls share both. Most tests load that file
// into a fresh model, edit relations to create the case they need, then search the generated HTML
// for exact fragments. The last test instead runs the whole report on the example file and looks
// at its exit code and output.
const std::string kExample = std::string(UFM_SOURCE_DIR) + "/examples/counter.ufm";

truua example() {
  truua u;
  std::ostringstream sections;
  EXPECT_EQ(u.LoadFormalUUA(kExample, sections), ERR_OK);
  return u;
}

// The example analysed up to the test registers, and its figures then.
struct tanalysed {
  std::string file;  // the model written from it
  ttestability_figures figures;
};

// The lambda initialises a function-local static, so the analysis runs once per process however
// many tests ask. The figures come from the model still in memory after the file is written, which
// gives the reload test something independent to compare with.
const tanalysed& analysis() {
  static const tanalysed a = [] {
    truua u = example();
    fill_owners(u);
    std::ostringstream progress;
    u.findI(progress);
    u.findTDR(), u.findTRV(), u.findTIR(), u.findTOR();
    const std::string name = testing::TempDir() + "/figures_section_counter.ufm";
    EXPECT_EQ(u.WriteFormalUUA(name), ERR_OK);
    return tanalysed{name, testability_figures(u, {}, true, true)};
  }();
  return a;
}

// That model read back from its file: no IPSI, no ATDR, CTR and the like.
truua analysed() {
  truua u;
  std::ostringstream sections;
  EXPECT_EQ(u.LoadFormalUUA(analysis().file, sections), ERR_OK);
  return u;
}

TEST(FiguresSection, TheModelFileGivesTheFiguresOfTheAnalysis) {
  truua u = analysed();
  const ttestability_figures f = model_figures(u, {});
  EXPECT_EQ(f, analysis().figures);
  // Two empty sets of figures would also be equal, so nonzero counts are required as well.
  EXPECT_GT(f.controllable.n, 0u);
  EXPECT_GT(f.fed_served.n, 0u);
}

// The text between `from` and the next "</table>".
std::string table_after(const std::string& html, const std::string& from) {
  // The result starts at the marker itself. If no closing tag follows, the count is huge and
  // substr stops at the end of the page; a missing marker gives an empty string, in which later
  // searches fail.
  const std::size_t at = html.find(from);
  if (at == std::string::npos) return "";
  return html.substr(at, html.find("</table>", at) - at);
}

TEST(FiguresSection, TopOfTheGlanceAboveTheVerdict) {
  truua u = analysed();
  ASSERT_TRUE(u.TDR.contains(4));
  // add.A (port 4) fed by nothing.
  u.TDR.erase(4);
  // The pairs are gathered first because erasing from u.I inside the range loop would invalidate
  // the iterator it stands on.
  std::vector<tpair> into;
  for (const tpair& p : u.I) {
    if (p.s == 4) into.push_back(p);
  }
  for (const tpair& p : into) u.I.erase(p);
  // Figures are computed on a copy, so nothing done to it can reach the model that the report is
  // written from.
  truua copy = u;
  const ttestability_figures f = model_figures(copy, {});
  ASSERT_TRUE(f.ports_known && f.registers_known);
  ASSERT_FALSE(f.groups.empty());
  std::ostringstream page;
  write_report(u, "counter.ufm", page);
  const std::string html = page.str();
  const std::size_t glance = html.find("id=\"glance\""), figures = html.find("id=\"figures\""),
                    groups = html.find("id=\"port-groups\""), verdict = html.find("id=\"testable\"");
  ASSERT_NE(figures, std::string::npos);
  EXPECT_LT(glance, figures);
  EXPECT_LT(figures, groups);
  EXPECT_LT(groups, verdict);
  const std::string table = table_after(html, "id=\"figures\"");
  for (tshare s : {f.fed_inputs, f.observed_outputs, f.controllable, f.observable, f.fed_served, f.read_served})
    EXPECT_NE(table.find("<td>" + share_text(s) + "</td>"), std::string::npos) << share_text(s);
  EXPECT_NE(html.find("<li>" + html_escape(group_words(copy, {}, f.groups.front())) + "</li>"), std::string::npos);
}

TEST(FiguresSection, WithoutAccessSaysSo) {
  truua u = analysed();
  u.TDR.clear(), u.TRV.clear();
  std::ostringstream page;
  figures_section(u, {}, model_figures(u, {}), page);
  EXPECT_NE(page.str().find("holds no register access"), std::string::npos);
  EXPECT_EQ(page.str().find("<table"), std::string::npos);
}

TEST(ComparisonSection, FiguresSideBySideAndTheCountsThatChanged) {
  truua before = analysed(), after = analysed();
  // What a cut adds: one register of the cutting's type, chosen for scan.
  const tid added = *after.E.rbegin() + 1;
  after.E.insert(added), after.R.insert(added), after.ELT[added] = kInsertedType, after.SCAN = {added};
  std::ostringstream page;
  write_report(after, "after.ufm", page, {}, &before, "dir/before.ufm");
  const std::string html = page.str();
  ASSERT_NE(html.find("id=\"before-after\""), std::string::npos);
  EXPECT_NE(html.find("Compared with the model before.ufm"), std::string::npos);
  const std::string table = table_after(html, "id=\"comparison\"");
  const auto row = [](const std::string& label, const std::string& b, const std::string& a, const std::string& c) {
    return "<tr><th>" + label + "</th><td>" + b + "</td><td>" + a + "</td><td>" + c + "</td></tr>";
  };
  const std::string e = std::to_string(before.E.size()), e1 = std::to_string(before.E.size() + 1);
  EXPECT_NE(table.find(row("Elements", e, e1, "+1")), std::string::npos) << table;
  EXPECT_NE(table.find(row("Registers inserted by loop cutting", "0", "1", "+1")), std::string::npos);
  // The added register was given no ports, so the share of fed inputs must read the same on both
  // sides, with a change of 0.
  truua copy = analysed();
  const std::string fed = share_text(model_figures(copy, {}).fed_inputs);
  EXPECT_NE(table.find(row("Element inputs fed", fed, fed, "0")), std::string::npos);
  EXPECT_NE(table.find("<th>Test registers controllable</th>"), std::string::npos);
  EXPECT_EQ(html.find("holds no test registers"), std::string::npos);
}

TEST(ComparisonSection, FiguresOneModelLacksAreNamedNotCompared) {
  truua before = analysed(), after = analysed();
  // Only the earlier model loses its test registers, so the note must name that side while figures
  // both models have are still compared.
  before.TIR.clear(), before.TOR.clear();
  std::ostringstream page;
  comparison_section(after, before, "before.ufm", page);
  const std::string html = page.str();
  EXPECT_EQ(html.find("<th>Test registers controllable</th>"), std::string::npos);
  EXPECT_NE(html.find("<th>Element inputs fed</th>"), std::string::npos);
  EXPECT_NE(html.find("Test registers controllable: the before model holds no test registers (TIR, TOR)."),
            std::string::npos);
}

TEST(ComparisonSection, AMissingBeforeModelFailsTheReport) {
  const std::string dir = testing::TempDir() + "/figures_section_test";
  std::filesystem::create_directories(dir);
  const std::string page = dir + "/page.html";
  // A page left by an earlier run would make the check that none was written fail.
  std::filesystem::remove(page);
  std::ostringstream out, err;
  EXPECT_EQ(run_report(kExample, page, out, err, dir + "/missing.ufm"), 2);
  EXPECT_NE(err.str().find("missing.ufm"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(page));
  // The same call with a readable model succeeds, which ties the failure above to the missing
  // file.
  EXPECT_EQ(run_report(kExample, page, out, err, kExample), 0) << err.str();
  EXPECT_TRUE(std::filesystem::exists(page));
}

}  // namespace
