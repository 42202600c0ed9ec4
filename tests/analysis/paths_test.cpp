// Transparency paths on hand-drawn units: what each relation holds, checked
// by hand and against the plain search, and the progress display.
#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "analysis/paths_progress.h"
#include "paths_circuits.h"
#include "paths_compare.h"

namespace {

using paths_testing::sketch;
using paths_testing::tsketch;

// Checks the path search on small units written out by hand. For each sketch the plain search
// gives the reference result, the indexed search must equal it for several thread counts, and the
// hand-written tables are then held against the plain result, which covers the indexed one as
// well. The tests after that call findI directly on units with leftover results, with primary
// ports, with enough work for several threads or with a failed stream. The last one drives the
// progress counter alone.
struct tcase {
  const char* name;
  tsketch unit;
  tpairset I, II;
  // The lists are compared in the order in which RO yields the paths of a pair, so that order is
  // part of the expectation. An empty list demands that the pair has no path.
  std::vector<std::pair<tpair, std::vector<tsequence>>> ro;  // every path of these pairs
  std::vector<std::pair<tpair, int>> delta;
};

void PrintTo(const tcase& c, std::ostream* os) { *os << c.name; }

const tcase kCases[] = {
    {"wire",
     {{1, 2}, {{1, 2}}, {}},
     {{1, 2}},
     {},
     {{{1, 2}, {{1, 2}}}},
     {{{1, 2}, 0}, {{1, 1}, kNoPath}, {{2, 1}, kNoPath}, {{2, 2}, kNoPath}}},
    {"chain",
     {{1, 2, 3, 4}, {{1, 2}, {3, 4}}, {{2, 3}}},
     {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}},
     {},
     {{{1, 4}, {{1, 2, 3, 4}}}, {{1, 3}, {{1, 2, 3}}}, {{2, 4}, {{2, 3, 4}}}},
     {{{1, 4}, 1}, {{1, 3}, 1}, {{1, 2}, 0}, {{4, 1}, kNoPath}}},
    {"inverting_chain",
     {{1, 2, 3, 4}, {{1, 2}, {3, 4}}, {{2, 3}}, {2, 3}},
     {{1, 2}, {3, 4}},
     {{1, 3}, {1, 4}, {2, 3}, {2, 4}},
     {{{1, 4}, {{1, 2, 3, 4}}}},
     {{{1, 4}, 1}}},
    {"two_wires_in_a_row",
     {{1, 2, 3}, {{1, 2}, {2, 3}}, {}},
     {{1, 2}, {2, 3}},
     {},
     {{{1, 3}, {}}},
     {{{1, 3}, kNoPath}}},
    {"two_routes",  // 1-2=3-4 and 1-5=6-7=8-4 (= a transfer)
     {{1, 2, 3, 4, 5, 6, 7, 8}, {{1, 2}, {3, 4}, {1, 5}, {6, 7}, {8, 4}}, {{2, 3}, {5, 6}, {7, 8}}},
     {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {2, 3}, {2, 4}, {3, 4},
      {5, 6}, {5, 7}, {5, 8}, {5, 4}, {6, 7}, {6, 8}, {6, 4}, {7, 8}, {7, 4}, {8, 4}},
     {},
     {{{1, 4}, {{1, 2, 3, 4}, {1, 5, 6, 7, 8, 4}}}},
     {{{1, 4}, 1}, {{5, 4}, 2}}},
    {"wire_and_transfer_on_one_pair",  // the wire wins, the inverter is not met
     {{1, 2}, {{1, 2}}, {{1, 2}}, {1, 2}},
     {{1, 2}},
     {},
     {{{1, 2}, {{1, 2}}}},
     {{{1, 2}, 0}}},
    {"port_wired_to_itself",
     {{1, 2}, {{1, 1}, {1, 2}}, {}},
     {{1, 1}, {1, 2}},
     {},
     {{{1, 1}, {{1, 1}}}},
     {{{1, 1}, 0}, {{2, 2}, kNoPath}}},
    {"closed_ring_never_comes_back",  // 1=2-3=4-1
     {{1, 2, 3, 4}, {{2, 3}, {4, 1}}, {{1, 2}, {3, 4}}},
     {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {2, 1}, {3, 4}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {4, 3}},
     {},
     {{{1, 1}, {}}, {{1, 4}, {{1, 2, 3, 4}}}, {{4, 3}, {{4, 1, 2, 3}}}},
     {{{1, 1}, kNoPath}, {{1, 4}, 2}, {{4, 3}, 1}}},
    {"ports_outside_the_unit_are_ignored",
     {{1, 2}, {{1, 2}, {2, 9}, {9, 1}}, {{9, 2}, {2, 9}}},
     {{1, 2}},
     {},
     {{{1, 2}, {{1, 2}}}, {{2, 9}, {}}},
     {{{2, 1}, kNoPath}}},
    {"no_ports_only_wires_outside_the_unit", {{}, {{1, 2}, {2, 1}}, {{2, 1}}}, {}, {}, {{{1, 2}, {}}}, {}},
    // Source 2 lowers the transfer 2=7 to 0 over 2-3=5-7; source 9, after it,
    // reads that 0 over 9-2=7, source 1, before it, the 1 of the direct step.
    {"transfer_lowered_to_zero_by_an_earlier_source",
     {{1, 2, 3, 5, 7, 9}, {{1, 2}, {2, 3}, {2, 5}, {5, 7}, {9, 2}}, {{3, 5}, {2, 7}}},
     {{1, 2}, {1, 7}, {2, 3}, {2, 5}, {2, 7}, {3, 5}, {3, 7}, {5, 7}, {9, 2}, {9, 7}},
     {},
     {{{2, 7}, {{2, 7}, {2, 3, 5, 7}}}},
     {{{2, 7}, 0}, {{9, 7}, 0}, {{1, 7}, 1}}},
};

class PathsOf : public ::testing::TestWithParam<tcase> {};

TEST_P(PathsOf, HandDrawnUnit) {
  const tcase& c = GetParam();
  const truua u = sketch(c.unit);
  const auto expected = paths_testing::plain(u);
  for (unsigned threads : {1u, 2u, 4u}) {
    const auto got = paths_testing::indexed(u, threads);
    ASSERT_EQ(paths_testing::first_difference(expected, got), "") << threads << " threads";
  }
  EXPECT_EQ(expected.I, c.I);
  EXPECT_EQ(expected.II, c.II);
  for (const auto& [key, paths] : c.ro) {
    std::vector<tsequence> found;
    for (auto [it, end] = expected.RO.equal_range(key); it != end; ++it) found.push_back(it->second);
    EXPECT_EQ(found, paths) << paths_testing::show(key);
  }
  for (const auto& [key, d] : c.delta) {
    auto it = expected.DELTA.find(key);
    // A missing entry has to fail here, since it is not the same as an entry holding kNoPath.
    ASSERT_NE(it, expected.DELTA.end()) << paths_testing::show(key);
    EXPECT_EQ(it->second, d) << paths_testing::show(key);
  }
  // The direct steps enter each ordered pair, a port with itself included: two ports give four
  // entries, even where the wires also name port 9.
  const std::size_t ports = c.unit.ports.size();
  EXPECT_EQ(expected.DELTA.size(), ports * ports);  // every pair of the unit, no other
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sketches, PathsOf, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Paths, FindIReplacesEarlierResultsAndUsesTheUnitsOwnPorts) {
  truua u = sketch({{3, 4}, {{1, 3}, {3, 4}, {4, 5}}, {{3, 5}}});
  // The sketch has only 3 and 4 as its ports. The search runs over PI, PO and P together, so
  // without these two lines the steps touching 1 and 5 would be skipped.
  u.PI = {1};
  u.PO = {5};
  const auto expected = paths_testing::plain(u);
  // Leftovers are planted after the reference was taken. Three sit under pairs of ports the unit
  // does not have; the path 3, 9, 4 sits under (3,4), which the search fills itself, so it would
  // show up as a second path there if RO were not cleared.
  u.I = {{7, 7}};
  u.II = {{8, 8}};
  u.DELTA[{9, 9}] = 4;
  u.RO.insert({{3, 4}, {3, 9, 4}});
  std::ostringstream f;
  u.findI(f);
  // The penalty table is not read back from findI; the expected one is passed in so that this
  // field compares equal and the others decide.
  EXPECT_EQ(paths_testing::first_difference(expected, {u.I, u.II, u.DELTA, u.RO, f.str(), expected.penalty}), "");
  EXPECT_TRUE(u.RO.contains({1, 5}));  // 1-3=5
}

// findI picks its own number of threads and starts the helpers late; on a
// unit large enough for them to join, it must leave what one thread leaves.
TEST(Paths, FindIOnAllCoresLeavesWhatOneThreadLeaves) {
  paths_testing::tshape shape;
  shape.elements = 150;
  const truua u = paths_testing::tcircuits(3).random(shape);
  const auto one = paths_testing::indexed(u, 1);
  truua all = u;
  std::ostringstream f;
  all.findI(f);
  EXPECT_EQ(paths_testing::first_difference(one, {all.I, all.II, all.DELTA, all.RO, f.str(), one.penalty}), "");
  EXPECT_GT(all.RO.size(), 10000u);
}

TEST(Paths, ProgressOfAWholeRun) {
  // With five ports each finished source is worth 20%, so two marks appear at a time; a single
  // port brings all ten at once. Without ports no source finishes, and the closing step writes
  // 100% with a line end, which the other runs lack because their last mark was already written.
  const struct {
    std::initializer_list<tid> ports;
    const char* text;
  } runs[] = {
      {{1, 2, 3, 4, 5}, "10% 20% 30% 40% 50% 60% 70% 80% 90% 100% "},
      {{7}, "10% 20% 30% 40% 50% 60% 70% 80% 90% 100% "},
      {{}, "100%\n"},
  };
  for (const auto& run : runs) {
    truua u = sketch({run.ports, {}, {}});
    std::ostringstream f;
    u.findI(f);
    EXPECT_EQ(f.str(), run.text);
    EXPECT_EQ(paths_testing::plain(u).progress, run.text);
  }
}

TEST(Paths, FailedStreamGetsNoProgressAndChangesNoResult) {
  const truua u = sketch({{1, 2, 3, 4}, {{1, 2}, {3, 4}}, {{2, 3}}});
  truua v = u;
  std::ostringstream f;
  // The stream refuses output from the start, while str() still reads its buffer, so an empty
  // string shows that nothing was written.
  f.setstate(std::ios::failbit);
  v.findI(f);
  const auto expected = paths_testing::plain(u);
  EXPECT_EQ(f.str(), "");
  EXPECT_EQ(v.RO, expected.RO);
  EXPECT_EQ(v.DELTA, expected.DELTA);
}

TEST(PathsProgress, EachTenthOnceAsSoonAsTheShareOfFinishedSourcesReachesIt) {
  // A mark is due when finished * 100 / sources reaches it, equality included: 5 of 7 is 71.4,
  // which gives the marks up to 70%, and 2 of 20 is exactly 10, which gives the first.
  const struct {
    std::size_t sources, finished;
    const char* text;
  } steps[] = {
      {3, 1, "10% 20% 30% "},
      {3, 2, "10% 20% 30% 40% 50% 60% "},
      {7, 1, "10% "},
      {7, 5, "10% 20% 30% 40% 50% 60% 70% "},
      {20, 1, ""},
      {20, 2, "10% "},
      {10, 10, "10% 20% 30% 40% 50% 60% 70% 80% 90% 100% "},
  };
  for (const auto& s : steps) {
    std::ostringstream f;
    tpaths_progress progress(f, s.sources);
    for (std::size_t k = 0; k < s.finished; ++k) progress.source_done();
    EXPECT_EQ(f.str(), s.text) << s.finished << " of " << s.sources;
    if (s.finished == s.sources) {
      progress.finish();
      EXPECT_EQ(f.str(), s.text) << "100% is not written twice";
    }
  }
}

}  // namespace
