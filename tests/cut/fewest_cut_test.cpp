// The fewest cuts: the positions of the cut rule, the choice of connections,
// and whole runs of `ufm cut` on a small unit, with a second run of the loop
// cutting on what they write.
#include <gtest/gtest.h>

#include <sstream>

#include "common/scratch.h"
#include "cut/cut_run.h"
#include "cut/fewest_cuts.h"
#include "loops/run.h"

namespace {

TEST(CutPositions, FollowTheCutRule) {
  const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> cases = {
      {0, {}},  {1, {}},  {2, {0}},    {3, {0}},    {4, {0, 2}},       {5, {0, 2}},
      {6, {2}}, {7, {2}}, {8, {2, 4}}, {9, {2, 4}}, {12, {2, 4, 6, 8}}};
  for (const auto& [n, x] : cases) EXPECT_EQ(cut_positions(n), x) << n;
}

// Register 1 (D 1, Q 2, CLK 3) feeds cell 2 (A 4, outputs 5 and 7), whose
// outputs both come back to D: two loops that share the wire (2, 4).
tuua two_loops() {
  tuua u;
  u.name = "two";
  u.E = {1, 2};
  u.R = {1};
  u.PSI[1] = {1, 2, 3};
  u.PSI[2] = {4, 5, 7};
  u.INP = {1, 4};
  u.OUTP = {2, 5, 7};
  u.CI = {3};
  u.P = {1, 2, 3, 4, 5, 7};
  u.PI = {10};
  u.GN = {{1, "D"}, {2, "Q"}, {3, "CLK"}, {4, "A"}, {5, "Y1"}, {7, "Y2"}, {10, "clk"}};
  for (tid p : u.P) u.WIDTH[p] = 1;
  u.WIDTH[10] = 1;
  u.ELN = {{1, "r"}, {2, "c"}};
  u.ELT = {{1, "dff"}, {2, "split"}};
  for (auto [a, b] : {std::pair{2, 4}, {5, 1}, {7, 1}, {10, 3}}) {
    u.C.insert({a, b});
    u.C.insert({b, a});
  }
  u.M = {{1, 2}, {4, 5}, {4, 7}};
  u.V[1] = {1, 5, 7};
  u.V[2] = {2, 4};
  u.V[3] = {3, 10};
  u.RO.insert({tpair{2, 1}, tsequence{2, 4, 5, 1}});
  u.RO.insert({tpair{2, 1}, tsequence{2, 4, 7, 1}});
  return u;
}

TEST(FewestCuts, OneConnectionMeetsBothLoops) {
  tuua u = two_loops();
  tro list;
  list.insert({tpair{2, 1}, tsequence{2, 4, 5, 1}});
  list.insert({tpair{2, 1}, tsequence{2, 4, 7, 1}});
  list.insert({tpair{2, 1}, tsequence{2, 9, 8, 1}});  // no connection of C
  tfewest_cuts c = fewest_cuts(u, list, tdeadline{});
  EXPECT_EQ(c.chosen, (std::vector<tpair>{{2, 4}}));
  EXPECT_TRUE(c.optimal());
  EXPECT_EQ(c.loops, 3u);
  EXPECT_EQ(c.uncuttable, 1u);
}

std::string run_cut(const tcut_options& opt, int& rc) {
  tuua u;
  std::ostringstream out;
  std::string last;
  rc = cut_run(u, opt, out, last);
  return out.str() + last;
}

std::string rescan(const std::string& model) {
  tuua u;
  std::ostringstream out;
  kovrin_run(u, model, out, [] { return 0u; });
  return out.str();
}

TEST(CutRun, FewestBreaksEveryLoopWithNoMoreRegistersThanChance) {
  const std::string dir = ufm_test::scratch_folder("cut").string();
  const std::string model = dir + "/two.ufm";
  ASSERT_EQ(two_loops().WriteFormalUUA(model), ERR_OK);
  tcut_options opt;
  opt.model = model;
  opt.fewest = true;
  opt.output = dir + "/few.ufm";
  int rc = 0;
  std::string t = run_cut(opt, rc);
  ASSERT_EQ(rc, 0) << t;
  EXPECT_NE(t.find("Br.conn.(2,4)"), std::string::npos) << t;
  EXPECT_EQ(t.substr(t.rfind('\n') + 1), "registers inserted: 1 (optimal)");
  std::string again = rescan(opt.output);
  EXPECT_NE(again.find("# of nonbreakable loops: 0/"), std::string::npos) << again;
  EXPECT_NE(again.find("# of nonbreakable virtual loops: 0/"), std::string::npos) << again;

  for (unsigned seed = 1; seed <= 8; ++seed) {
    tcut_options r = opt;
    r.fewest = false;
    r.seed = seed;
    r.output = dir + "/rand" + std::to_string(seed) + ".ufm";
    std::string a = run_cut(r, rc);
    ASSERT_EQ(rc, 0) << a;
    // Reproducible: the same seed, the same transcript and model.
    r.output = dir + "/again" + std::to_string(seed) + ".ufm";
    std::string b = run_cut(r, rc);
    auto from_loading = [](const std::string& s) { return s.substr(0, s.find("Writing file")); };
    EXPECT_EQ(from_loading(a), from_loading(b));
    std::size_t inserted = 0;
    for (std::size_t at = a.find("set E("); at != std::string::npos; at = a.find("set E(", at + 1)) ++inserted;
    EXPECT_GE(inserted, 1u);
  }
}

}  // namespace
