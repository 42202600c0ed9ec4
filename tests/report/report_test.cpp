// The testability report: names from the model never become markup, the
// register table has one row per register with its marks, sections whose
// relation the model lacks say so, and a unit with long names and many
// registers reads at the width of a page (names break, long lists fold,
// counts are grouped, a unit too large to draw is counted by type).
#include <gtest/gtest.h>

#include <sstream>

#include "report/html.h"
#include "report/report.h"
#include "report/svg.h"

namespace {

truua example() {
  truua u;
  std::ostringstream sections;
  EXPECT_EQ(u.LoadFormalUUA(std::string(UFM_SOURCE_DIR) + "/examples/counter.ufm", sections), ERR_OK);
  return u;
}

// kRegisters registers with long names, each loaded from and observed at
// every register and wired to every register (kRegisters^2 arrows in the
// register graph), one register loop of 22 steps, beside kGates gates
// without ports.
constexpr tid kRegisters = 30;
constexpr tid kGates = 1200;

truua many_registers() {
  truua u;
  u.name = "wide";
  for (tid r = 1; r <= kRegisters; ++r) {
    const tid d = 1000 + r, q = 2000 + r;
    u.E.insert(r);
    u.R.insert(r);
    u.ELN[r] = "core_pipeline_writeback_stage_register_file_entry" + std::to_string(r) + "_q";
    u.ELT[r] = "dff";
    u.PSI[r] = {d, q};
    u.INP.insert(d);
    u.OUTP.insert(q);
    u.P.insert({d, q});
    u.GN[d] = "D";
    u.GN[q] = "Q";
    for (tid other = 1; other <= kRegisters; ++other) {
      u.TDR[d].insert(other);
      u.TRV[q].insert(other);
      u.C.insert(tpair{q, 1000 + other});
    }
  }
  // A register loop of 22 steps, from register 1's Q back to its D.
  tsequence loop{2001};
  for (tid p = 50001; p <= 50020; ++p) loop.push_back(p);
  loop.push_back(1001);
  u.RO.insert({tpair{2001, 1001}, loop});
  for (tid g = 1; g <= kGates; ++g) {
    u.E.insert(10000 + g);
    u.ELT[10000 + g] = "and";
  }
  return u;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST(HtmlEscape, EveryMarkupCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain_name", "plain_name"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a\"b'c&d", "a&quot;b&#39;c&amp;d"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(html_escape(in), want) << in;
}

TEST(HtmlEscape, LongNamesBreakWhereTheyReadWell) {
  const std::pair<std::string, std::string> cases[] = {
      {"acc", "acc"},
      {"core_pipeline_q", "core_<wbr>pipeline_<wbr>q"},
      {"$add$./picorv32.v:1240$679", "$add$<wbr>./<wbr>picorv32.<wbr>v:<wbr>1240$<wbr>679"},
      {"state[2]", "state[2]"},
      {"m[30:1]_q", "m[30:1]_<wbr>q"},  // an index stays whole
      {"a_", "a_"},                     // nothing to break before the end
      {"$adffe", "$adffe"},
      {"x<y_z", "x&lt;y_<wbr>z"},
      {"instructionregister12", "instructionregister<wbr>12"},  // a long part breaks before its digits
      {"reg12", "reg12"},
      {"register 12 (acc)", "register 12 (acc)"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(html_breakable(in), want) << in;
}

TEST(HtmlEscape, BackticksBecomeCode) {
  const std::pair<std::string, std::string> cases[] = {
      {"run `ufm analyse` first", "run <code>ufm analyse</code> first"},
      {"`a<b`", "<code>a&lt;b</code>"},
      {"one `open", "one <code>open</code>"},
      {"none", "none"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(html_with_code(in), want) << in;
}

TEST(SvgWidth, ReadFromTheSvgElementOnly) {
  const std::pair<std::string, double> cases[] = {
      {"<svg width=\"744pt\" height=\"334pt\" viewBox=\"0 0 744 334\">", 744},
      {"<svg width=\"2259.5pt\" height=\"1pt\">", 2259.5},
      {"<svg height=\"334pt\"><rect width=\"9pt\"/>", 0},  // a width further in is not the picture's
      {"<svg width=\"100%\">", 0},
      {"<svg width=\"pt\">", 0},
      {"", 0},
  };
  for (const auto& [svg, want] : cases) EXPECT_EQ(svg_width_pt(svg), want) << svg;
}

TEST(Report, HostileNamesStayText) {
  truua u = example();
  const std::string evil = "<script>alert(\"x\")</script>'";
  u.name = evil;
  for (auto& [el, name] : u.ELN) name = evil + std::to_string(el);
  for (auto& [p, name] : u.GN) name = "\"><img src=x onerror=alert(1)>";
  std::ostringstream page;
  write_report(u, "evil<b>.ufm", page);
  const std::string html = page.str();
  // The only script is the page's own, and no name opens an element.
  EXPECT_EQ(count(html, "<script"), 1u);
  EXPECT_EQ(count(html, "<img"), 0u);
  EXPECT_EQ(count(html, "evil<b>"), 0u);
  EXPECT_NE(html.find("evil&lt;b&gt;.ufm"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&#39;"), std::string::npos);
}

TEST(Report, OneRowPerRegisterWithItsMarks) {
  truua u = example();
  ASSERT_GE(u.R.size(), 2u);
  const tid scanned = *u.R.begin();
  u.SCAN = {scanned};
  std::ostringstream page;
  write_report(u, "counter.ufm", page);
  const std::string html = page.str();
  EXPECT_EQ(count(html, "data-register=\""), u.R.size());
  EXPECT_EQ(count(html, "data-scan=\"1\""), 1u);
  EXPECT_NE(html.find("data-register=\"" + std::to_string(scanned) + "\" data-scan=\"1\""), std::string::npos);
  EXPECT_EQ(count(html, "data-inserted=\"1\""), 0u);
  EXPECT_EQ(html.find("src=\"http"), std::string::npos);
}

TEST(Report, SectionsWithoutTheirRelationSaySo) {
  truua u = example();
  u.TDR.clear();
  u.TRV.clear();
  u.TIR.clear();
  u.TOR.clear();
  u.RO.clear();
  u.I.clear();
  std::ostringstream page;
  write_report(u, "counter.ufm", page);
  const std::string html = page.str();
  EXPECT_NE(html.find("The model holds no register access"), std::string::npos);
  EXPECT_NE(html.find("The model holds no test registers"), std::string::npos);
  EXPECT_NE(html.find("The model holds no transparency paths"), std::string::npos);
  EXPECT_NE(html.find("not computed"), std::string::npos);
  EXPECT_NE(html.find("<code>ufm analyse</code>"), std::string::npos);
  EXPECT_EQ(html.find('`'), std::string::npos);
}

TEST(Report, ManyRegistersWithLongNamesReadAtPageWidth) {
  truua u = many_registers();
  std::ostringstream page;
  write_report(u, "wide.ufm", page);
  const std::string html = page.str();
  EXPECT_EQ(html.find('`'), std::string::npos);
  // Counts grouped by thousands.
  EXPECT_NE(html.find("<b>1,230</b>elements"), std::string::npos);
  // Each list of 30 shows 3 and folds 27, all of them still on the page.
  EXPECT_EQ(count(html, "<summary>and 27 more</summary>"), 2u * kRegisters);
  EXPECT_EQ(count(html, "<li>register "), 2u * kRegisters * kRegisters);
  // Long names carry break opportunities in the table.
  EXPECT_EQ(count(html, "<td>core_<wbr>pipeline_<wbr>writeback_<wbr>"), std::size_t{kRegisters});
  // The long loop shows 4 steps and folds 18.
  EXPECT_EQ(count(html, "<summary>and 18 more steps</summary>"), 1u);
  // Too many arrows to lay out in time: the register graph is left out.
  EXPECT_EQ(html.find("id=\"register-graph\""), std::string::npos);
  EXPECT_NE(html.find("The register graph (30 registers, 900 arrows) is too dense"), std::string::npos);
  // Too many elements to draw: the elements by type instead, the most first.
  EXPECT_EQ(html.find("id=\"element-graph\""), std::string::npos);
  const std::size_t types = html.find("id=\"type-table\"");
  ASSERT_NE(types, std::string::npos);
  const std::size_t gates =
      html.find("<tr><td>and</td><td class=\"num\">1,200</td><td class=\"num\">0</td></tr>", types);
  const std::size_t registers =
      html.find("<tr><td>dff</td><td class=\"num\">30</td><td class=\"num\">30</td></tr>", types);
  EXPECT_NE(gates, std::string::npos);
  EXPECT_NE(registers, std::string::npos);
  EXPECT_LT(gates, registers);
  // Every table can scroll in its own box rather than widen the page.
  EXPECT_EQ(count(html, "<table"), count(html, "<div class=\"table-box\"><table"));
}

TEST(Report, SmallUnitIsDrawn) {
  truua u = example();
  std::ostringstream page;
  write_report(u, "counter.ufm", page);
  const std::string html = page.str();
  if (html.find("No picture") != std::string::npos) GTEST_SKIP() << "no Graphviz";
  EXPECT_NE(html.find("id=\"element-graph\""), std::string::npos);
  EXPECT_EQ(html.find("id=\"type-table\""), std::string::npos);
}

}  // namespace

// At a glance names both answers: SCAN as the model holds it, with its
// flip-flops and whether it breaks every feedback cycle, and the fewest
// registers that do, which SCAN may already be.  The 30 registers feed each
// other: the fewest are 29.
TEST(Report, GlanceNamesTheScanChoiceAndTheFewestRegisters) {
  telset all_but_first;
  for (tid r = 2; r <= kRegisters; ++r) all_but_first.insert(r);
  const struct {
    telset scan;
    std::vector<std::string> texts;
  } cases[] = {
      {{},
       {std::string("Scan registers (SCAN): 0, with 0 of 0 flip-flops. By default <code>ufm analyse</code> "
                    "chooses them by scores"),
        "with <code>--scan fewest</code> they are the fewest registers that break every feedback cycle.",
        " These leave feedback cycles between registers",
        std::string("<p id=\"fewest-scan\">The fewest registers that break every feedback cycle (<code>ufm "
                    "scan</code>): 29 of 30 (optimal), flip-flops: 0 of 0.</p>"),
        "<b>29</b>fewest registers that break every feedback cycle"}},
      {all_but_first,
       {" These break every feedback cycle between registers.", "(optimal), flip-flops: 0 of 0; SCAN is such a set."}},
  };
  for (const auto& c : cases) {
    truua u = many_registers();
    u.SCAN = c.scan;
    std::ostringstream page;
    write_report(u, "wide.ufm", page);
    for (const std::string& text : c.texts) EXPECT_NE(page.str().find(text), std::string::npos) << text;
  }
  // Widths count as flip-flops: the counter's register 1 holds 8 of its 9;
  // it is on no cycle of two registers, so the fewest are none.
  truua u = example();
  u.SCAN = {1};
  std::ostringstream page;
  write_report(u, "counter.ufm", page);
  EXPECT_NE(page.str().find("Scan registers (SCAN): 1, with 8 of 9 flip-flops."), std::string::npos);
  EXPECT_NE(page.str().find("(<code>ufm scan</code>): 0 of 2 (optimal), flip-flops: 0 of 9.</p>"), std::string::npos);
}
