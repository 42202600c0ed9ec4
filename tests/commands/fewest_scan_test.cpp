// The fewest scan registers of a hand-built unit, and of real circuits when
// the shared designs are there.
#include "commands/fewest_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/scratch.h"
#include "frontend/import_design.h"
#include "graph/register_units.h"

namespace {

using namespace register_units;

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
