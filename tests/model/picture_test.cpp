// The picture and the counts of a model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/spawn.h"
#include "model/picture.h"
#include "model_testing.h"

namespace {

// in -> g (cell) -> r (register, Q back to g) -> out; Rx inserted, r scanned.
tuua small_unit() {
  tuua u;
  u.name = "u\"1";
  u.E = {1, 2, 3};
  u.R = {2, 3};
  u.SCAN = {2};
  u.ELN = {{1, "g"}, {2, "r"}, {3, "Rx1"}};
  u.ELT = {{1, "and2"}, {2, "dff"}, {3, "xdff"}};
  u.PSI = {{1, {1, 2, 3}}, {2, {4, 5}}, {3, {6, 7}}};
  u.INP = {1, 2, 4, 6};
  u.OUTP = {3, 5, 7};
  u.PI = {10};
  u.PO = {11};
  u.GN = {{10, "in"}, {11, "out"}};
  for (tpair c : {tpair{10, 1}, tpair{3, 4}, tpair{5, 2}, tpair{5, 11}, tpair{7, 6}}) {
    u.C.insert(c);
    u.C.insert({c.s, c.f});
  }
  return u;
}

std::string dot_of(const tuua& u, std::size_t limit) {
  std::ostringstream out;
  write_dot(u, out, limit);
  return out.str();
}

TEST(Picture, ElementsAndWiresInTheirDirection) {
  std::string d = dot_of(small_unit(), 300);
  EXPECT_EQ(d.rfind("digraph \"u\\\"1\" {", 0), 0u) << d;
  EXPECT_NE(d.find("e1 [shape=ellipse,label=\"g\\nand2\"]"), std::string::npos) << d;
  EXPECT_NE(d.find("e2 [shape=box,style=filled,fillcolor=\"#9fd3f5\",penwidth=2,label=\"r\\ndff\"]"),
            std::string::npos);
  EXPECT_NE(d.find("e3 [shape=box,style=filled,fillcolor=\"#ffc857\",label=\"Rx1\\nxdff\"]"), std::string::npos);
  for (const char* arrow : {"i10 -> e1;", "e1 -> e2;", "e2 -> e1;", "e2 -> o11;"}) {
    EXPECT_NE(d.find(arrow), std::string::npos) << arrow << "\n" << d;
  }
  // Wires are drawn from outputs to inputs only, and an element's wire to itself not at all.
  for (const char* arrow : {"e1 -> i10", "o11 -> e2", "e3 -> e3"}) EXPECT_EQ(d.find(arrow), std::string::npos) << arrow;
}

TEST(Picture, LargeUnitsAreSummarisedByType) {
  std::string d = dot_of(small_unit(), 2);
  EXPECT_NE(d.find("label=\"dff\\n1 elements, 1 scan\""), std::string::npos) << d;
  EXPECT_NE(d.find("inputs -> t1 [label=\"1\"]"), std::string::npos) << d;
  EXPECT_EQ(d.find("e1"), std::string::npos) << d;
}

TEST(Picture, GraphvizReadsIt) {
  std::string why;
  if (!run_program({"dot", "-V"}, why)) GTEST_SKIP() << "Graphviz is not installed: " << why;
  for (std::size_t limit : {300u, 2u}) {
    const std::string src = ufm_test::scratch_path("picture.dot"), svg = ufm_test::scratch_path("picture.svg");
    std::ofstream(src) << dot_of(small_unit(), limit);
    ASSERT_TRUE(run_program({"dot", "-Tsvg", src, "-o", svg}, why)) << why;
    std::ifstream f(svg);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_NE(s.str().find("<svg"), std::string::npos);
  }
}

TEST(Picture, Counts) {
  std::ostringstream out;
  print_stats(small_unit(), out);
  EXPECT_NE(out.str().find("registers: 2 (inserted by loop cutting: 1)\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("unit ports: 1 inputs, 1 outputs\n"), std::string::npos);
  EXPECT_NE(out.str().find("scan registers: 1\n"), std::string::npos);
}

}  // namespace
