// The testability report: names from the model never become markup, the
// register table has one row per register with its marks, and sections
// whose relation the model lacks say so.
#include <gtest/gtest.h>

#include <sstream>

#include "report/html.h"
#include "report/report.h"

namespace {

truua example() {
  truua u;
  std::ostringstream sections;
  EXPECT_EQ(u.LoadFormalUUA(std::string(UFM_SOURCE_DIR) + "/examples/counter.ufm", sections), ERR_OK);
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
}

}  // namespace
