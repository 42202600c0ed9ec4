// The whole run on generated units with register loops: the model it writes
// loads again, and when every cut of the first run was made, a second run on
// that model finds no register loop left that no register interrupts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "loops/cut_models.h"
#include "loops/run.h"

namespace {

namespace fs = std::filesystem;

// A unit of `nreg` registers (ports D, Q, CLK) and combinational cells (one
// input, one output each).  Every loop leaves a register at Q, passes one to
// three cells and comes back to D of the same register; its RO path lists
// the ports in order, so that every even position starts a connection of C.
// Loops may share cells, and some paths run from one register to another.
tuua loop_unit(unsigned seed, int& nloops) {
  std::mt19937 g(seed);
  auto pick = [&](int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); };
  tuua u;
  u.name = "loops" + std::to_string(seed);
  tid port = 0;
  auto add_port = [&](tid el, telset& dir, const char* name, std::int32_t width) {
    tid p = ++port;
    u.P.insert(p);
    u.PSI[el].insert(p);
    dir.insert(p);
    u.GN[p] = name;
    u.WIDTH[p] = width;
    return p;
  };
  const int nreg = 1 + pick(4);
  std::vector<tpair> reg, cell;  // (input, output) of each element
  std::vector<tid> clocks;
  tid el = 0;
  for (int r = 0; r < nreg; ++r) {
    tid e = ++el;
    u.E.insert(e);
    u.R.insert(e);
    u.ELN[e] = "r" + std::to_string(r);
    u.ELT[e] = "dff";
    tid d = add_port(e, u.INP, "D", 8), q = add_port(e, u.OUTP, "Q", 8), clk = add_port(e, u.CI, "CLK", 1);
    u.M.insert({d, q});
    u.MI.insert({tpair{d, q}, tmiel{tidstrpair{clk, "==^"}}});
    reg.push_back({d, q});
    clocks.push_back(clk);
  }
  // A new cell, or now and then one that an earlier path passes already.
  auto a_cell = [&]() -> tpair {
    if (!cell.empty() && pick(6) == 0) return cell[static_cast<std::size_t>(pick(static_cast<int>(cell.size())))];
    tid e = ++el;
    u.E.insert(e);
    u.ELN[e] = "c" + std::to_string(e);
    u.ELT[e] = "buf";
    tid a = add_port(e, u.INP, "A", 8), y = add_port(e, u.OUTP, "Y", 8);
    u.M.insert({a, y});
    cell.push_back({a, y});
    return cell.back();
  };
  tid clk = ++port;  // the unit's clock input, on the clocks' node
  u.PI.insert(clk);
  u.GN[clk] = "clk";
  u.WIDTH[clk] = 1;
  telset clocknet(clocks.begin(), clocks.end());
  clocknet.insert(clk);
  u.V[1] = clocknet;

  auto connect = [&](tid a, tid b) {
    u.C.insert({a, b});
    u.C.insert({b, a});
  };
  auto path = [&](tid from, tid to, int hops) {
    tsequence s{from};
    for (int h = 0; h < hops; ++h) {
      const tpair c = a_cell();
      connect(s.back(), c.f);
      s.push_back(c.f);
      s.push_back(c.s);
    }
    connect(s.back(), to);
    s.push_back(to);
    u.RO.insert({tpair{from, to}, s});
    u.DELTA[{from, to}] = static_cast<std::int32_t>(hops);
    u.I.insert({from, to});
  };
  nloops = 0;
  for (const tpair& r : reg) {
    for (int k = pick(3); k > 0; --k, ++nloops) path(r.s, r.f, 1 + pick(3));
    const tpair& other = reg[static_cast<std::size_t>(pick(nreg))];
    if (other != r && pick(2) == 0) path(r.s, other.f, 1 + pick(2));
  }
  return u;
}

class CutProperty : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("cut_property_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // One whole run on `nunit`; its transcript.
  static std::string run(const std::string& nunit, unsigned seed, int& rc) {
    tuua u;
    std::ostringstream out;
    rc = kovrin_run(u, nunit, out, cutfx::seeded(seed));
    return out.str();
  }

  fs::path dir;
};

TEST_F(CutProperty, SecondRunFindsNoLoopLeft) {
  int checked = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    int nloops = 0;
    tuua unit = loop_unit(seed, nloops);
    const std::string first = (dir / ("u" + std::to_string(seed) + ".ufm")).string();
    ASSERT_EQ(unit.WriteFormalUUA(first), ERR_OK);

    int rc = 0;
    std::string t1 = run(first, seed, rc);
    ASSERT_EQ(rc, 0) << t1;
    ASSERT_NE(t1.find("# of nonbreakable loops: " + std::to_string(nloops) + "/"), std::string::npos)
        << "seed " << seed << "\n"
        << t1;

    const std::string second = (dir / ("u" + std::to_string(seed) + "_noloop.ufm")).string();
    std::string t2 = run(second, seed, rc);
    ASSERT_EQ(rc, 0) << "the written model loads again, seed " << seed << "\n" << t2;
    if (t1.find("connection error") != std::string::npos) continue;  // a loop was left uncut
    ++checked;
    EXPECT_NE(t2.find("# of nonbreakable loops: 0/"), std::string::npos) << "seed " << seed << "\n" << t1 << t2;
    EXPECT_NE(t2.find("# of nonbreakable virtual loops: 0/"), std::string::npos) << "seed " << seed << "\n" << t1 << t2;
  }
  EXPECT_GT(checked, 75) << "most generated units have every loop cut";
}

}  // namespace
