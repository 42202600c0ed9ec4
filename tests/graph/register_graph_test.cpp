// The register graph of hand-built models, and the fewest scan registers of
// real circuits when the shared designs are there.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "analysis/fewest_scan.h"
#include "common/scratch.h"
#include "frontend/import_design.h"
#include "graph/register_graph.h"

namespace {

void element(tuua& u, tid e, std::initializer_list<tid> in, std::initializer_list<tid> out,
             std::initializer_list<tid> ci = {}, bool reg = false) {
  u.E.insert(e);
  if (reg) u.R.insert(e);
  for (auto [ports, set] : {std::pair{in, &u.INP}, std::pair{out, &u.OUTP}, std::pair{ci, &u.CI}}) {
    for (tid p : ports) {
      u.PSI[e].insert(p);
      set->insert(p);
      u.P.insert(p);
    }
  }
}

void wire(tuua& u, tid a, tid b) { u.C.insert({a, b}); }

// Registers 1, 2, 4, 5 (D, Q, CLK = x1, x2, x3) and a gate 3 (A, B -> Y).
tuua unit() {
  tuua u;
  for (tid r : {1, 2, 4, 5}) element(u, r, {r * 10 + 1}, {r * 10 + 2}, {r * 10 + 3}, true);
  element(u, 3, {31, 32}, {33});
  for (tid r : {1, 2, 4, 5}) u.M.insert({r * 10 + 1, r * 10 + 2});
  u.M.insert({31, 33});
  u.M.insert({32, 33});
  wire(u, 12, 31);  // 1 -> gate -> 2
  wire(u, 33, 21);
  wire(u, 21, 33);
  wire(u, 22, 11);  // 2 -> 1, wired directly, recorded from one side
  wire(u, 42, 41);  // 4 feeds itself
  wire(u, 33, 53);  // the gate drives the clock of 5: no data
  wire(u, 13, 23);  // clocks joined: no data
  return u;
}

TEST(RegisterGraph, FollowsWiresAndTransfersButNotClocks) {
  tregister_graph g = register_graph(unit());
  EXPECT_EQ(g.registers, (std::vector<tid>{1, 2, 4, 5}));
  EXPECT_EQ(g.edges, (tedges{{0, 1}, {1, 0}, {2, 2}}));
  EXPECT_EQ(g.self_loops(), 1u);
}

TEST(RegisterGraph, DataDoesNotPassThroughARegister) {
  tuua u = unit();
  wire(u, 22, 51);  // 2 -> 5, and 5's transfer must not lead on
  wire(u, 52, 31);  // 5 -> gate -> 2
  tregister_graph g = register_graph(u);
  EXPECT_EQ(g.edges, (tedges{{0, 1}, {1, 0}, {1, 3}, {2, 2}, {3, 1}}));
}

TEST(FewestScan, KeepsOrBreaksSelfLoops) {
  tuua u = unit();
  tfewest_scan keep = fewest_scan(u, true, 0);
  EXPECT_EQ(keep.chosen.size(), 1u);
  EXPECT_EQ(scan_headline(keep), "scan registers: 1 of 4 (optimal)");
  tfewest_scan brk = fewest_scan(u, false, 0);
  EXPECT_EQ(brk.chosen.size(), 2u);
  EXPECT_TRUE(brk.chosen.contains(4));
}

// The published answer for s38417 (Chakradhar, Balakrishnan and Agrawal,
// 1994) and answers of smaller circuits, from the .bench files.
TEST(FewestScan, IscasCircuits) {
  const std::string dir = std::string(UFM_SOURCE_DIR) + "/../shared/iscas89/";
  if (!std::filesystem::exists(dir + "s27.bench")) GTEST_SKIP() << "no shared designs";
  const std::pair<const char*, std::size_t> cases[] = {{"s27", 1}, {"s1423", 21}, {"s5378", 30}, {"s38417", 374}};
  for (auto [name, fewest] : cases) {
    timport_options opt;
    opt.design = dir + name + ".bench";
    opt.prefix = (ufm_test::scratch_folder("graph") / name).string();
    std::ostringstream out, err;
    ASSERT_EQ(import_design(opt, out, err), ERR_OK) << err.str();
    truua u;
    ASSERT_EQ(load_unit(opt.prefix, u, err), ERR_OK) << err.str();
    tfewest_scan s = fewest_scan(u, true, 0);
    EXPECT_TRUE(s.fvs.optimal()) << name;
    EXPECT_EQ(s.chosen.size(), fewest) << name;
  }
}

}  // namespace
