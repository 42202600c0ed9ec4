// The output model: its name, its writing, and that it reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "loops/cut_models.h"

namespace {

using namespace cutfx;
namespace fs = std::filesystem;

// The name loses everything from the first dot after the last slash, then gains "_noloop.ufm":
// "/abs.d/x.y/unit.v1.ufm" keeps both dotted folders and becomes "/abs.d/x.y/unit_noloop.ufm". A
// name with no dot only gains the ending, and an empty one is the ending alone.
TEST(CutOutput, Name) {
  struct tcase {
    std::string nunit, name;
  } cases[] = {
      {"unit.ufm", "unit_noloop.ufm"},
      {"unit", "unit_noloop.ufm"},
      {"unit.x.ufm", "unit_noloop.ufm"},
      {"./dir/unit.ufm", "./dir/unit_noloop.ufm"},
      {"../a/b/unit.ufm", "../a/b/unit_noloop.ufm"},
      {"a.b/unit", "a.b/unit_noloop.ufm"},
      {"/abs.d/x.y/unit.v1.ufm", "/abs.d/x.y/unit_noloop.ufm"},
      {"dir/.ufm", "dir/_noloop.ufm"},
      {"", "_noloop.ufm"},
      {std::string(600, 'd') + "/" + std::string(1000, 'u') + ".ufm",
       std::string(600, 'd') + "/" + std::string(1000, 'u') + "_noloop.ufm"},
  };
  for (const tcase& c : cases) EXPECT_EQ(output_name(c.nunit), c.name) << c.nunit;
}

class CutWrite : public testing::Test {
 protected:
  void SetUp() override {
    // The test's own name is part of the folder, so tests of this fixture that run side by side do
    // not delete each other's files.
    dir =
        fs::temp_directory_path() / ("cut_output_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes `u` as the output of `dir`/unit.ufm and reads it back.
  tuua write_and_read(const tuua& u) {
    std::ostringstream out;
    const std::string nunit = (dir / "unit.ufm").string();
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a model.
    EXPECT_EQ(write_output(u, nunit, out), 0);
    EXPECT_EQ(out.str(), "Writing file (" + (dir / "unit_noloop.ufm").string() + ") done.\n");
    tuua back;
    std::ostringstream tokens;
    EXPECT_EQ(back.LoadFormalUUA((dir / "unit_noloop.ufm").string(), tokens), ERR_OK);
    return back;
  }
  fs::path dir;
};

TEST_F(CutWrite, FileThatCannotBeCreated) {
  tuua u = chain(3);
  std::ostringstream out;
  // Nothing creates the folder "missing", so the output cannot be opened. The result is 2, and the
  // message ends in two newlines where the successful one ends in one.
  const std::string nunit = (dir / "missing" / "unit.ufm").string();
  EXPECT_EQ(write_output(u, nunit, out), 2);
  EXPECT_EQ(out.str(),
            "Writing file (" + (dir / "missing" / "unit_noloop.ufm").string() + ") ERROR: Unable to create file\n\n");
}

// The cases the cutting must not turn into an unreadable model: a cut port
// on no node, a source port without width, distances of "no path".
TEST_F(CutWrite, CutModelReadsBack) {
  tuua u = chain(6);
  // With every draw 0 the loop 3, 4, 5, 6 is cut at (3, 4), so port 3 is the source port without a
  // width.
  u.WIDTH.erase(3);
  // Only ports 1 and 2 lie on a node; the cuts at (3, 4) and (5, 6) meet ports on none.
  u.V = {{1, {1, 2}}};
  u.RO.insert({tpair{1, 4}, {1, 2, 3, 4}});
  u.RO.insert({tpair{4, 1}, {4, 5, 1}});
  u.DELTA = {{{1, 4}, kNoPath}, {{4, 1}, kNoPath}};
  std::string t = cut(u, cutlist({{1, 2}, {3, 4, 5, 6}, {5, 6}}), tdraws{{0, 0, 0}}.source());
  // These two checks come first because a refused cut would leave the odd cases out of the model,
  // and reading it back would then prove little.
  ASSERT_EQ(t.find("error"), std::string::npos) << t;
  ASSERT_NE(t.find("WIDTH(0)"), std::string::npos) << t;
  EXPECT_EQ(text(write_and_read(u)), text(u));
}

TEST_F(CutWrite, RandomCutModelsReadBack) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    tuua u;
    tro list;
    random_model(seed, {.readable = true}, u, list);
    // The transcript is dropped: whichever cuts were made or refused, the model must read back.
    cut(u, list, seeded(seed));
    EXPECT_EQ(text(write_and_read(u)), text(u)) << "seed " << seed;
  }
}

}  // namespace
