// The private helpers of the path search and the penalty table findI leaves.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "analysis/port_graph.h"

#include "paths_circuits.h"
#include "paths_compare.h"

namespace {

// truua keeps these private.  An explicit instantiation may name private
// members, so each tag below gets a friend function that returns the member
// pointer.
template <class Tag, auto Member>
struct texpose {
  friend constexpr auto member(Tag) { return Member; }
};
struct tsmallest {
  friend constexpr auto member(tsmallest);
};
struct tinvertor {
  friend constexpr auto member(tinvertor);
};
struct texists {
  friend constexpr auto member(texists);
};
struct tpenalty_of {
  friend constexpr auto member(tpenalty_of);
};
template struct texpose<tsmallest, &truua::get_smallest_delta>;
template struct texpose<tinvertor, &truua::is_invertor>;
template struct texpose<texists, &truua::exists_ro>;
template struct texpose<tpenalty_of, &truua::penalty>;

TEST(PathsHelpers, SmallestDeltaThenSmallestPenaltyThenSmallestId) {
  truua u;
  for (auto [to, d] : {std::pair{2, 3}, {3, 1}, {4, 1}, {5, 1}, {7, 0}}) u.DELTA[{1, to}] = d;
  u.DELTA[{0, 4}] = 0;  // other sources' rows do not count
  u.DELTA[{2, 2}] = 0;
  tpenalty& pen = u.*member(tpenalty_of{});
  const struct {
    telset gates;
    std::initializer_list<std::pair<tid, int>> penalties;
    tid to;
    int dist;
  } cases[] = {
      {{2, 3, 4, 5}, {{3, 2}}, 4, 1},        // 3 has the larger penalty, 4 the smaller id
      {{3, 5}, {{3, 2}, {5, 1}}, 5, 1},      // penalty before id
      {{2, 3}, {{3, 9}}, 3, 1},              // distance before penalty
      {{2}, {}, 2, 3},                       //
      {{}, {}, -1, -1},                      // no candidate: unchanged
      {{6, 9}, {}, -1, -1},                  // no entry in DELTA
      {{2, 3, 4, 5, 7, 8}, {{7, 5}}, 7, 0},  //
  };
  for (const auto& c : cases) {
    pen.clear();
    for (auto [id, p] : c.penalties) pen.set(id, p);
    tid to = -1;
    int dist = -1;
    (u.*member(tsmallest{}))(1, c.gates, to, dist);
    EXPECT_EQ(to, c.to) << c.gates.size() << " gates";
    EXPECT_EQ(dist, c.dist);
  }
}

TEST(PathsHelpers, InvertorAndStoredPath) {
  truua u;
  u.IPSI = {{1, 10}, {2, 20}, {3, 30}};
  u.INV = {10, 40};
  const auto invertor = [&](tid p) { return (u.*member(tinvertor{}))(p); };
  EXPECT_TRUE(invertor(1));
  EXPECT_FALSE(invertor(2));   // owner does not invert
  EXPECT_FALSE(invertor(40));  // an element id, not a port
  EXPECT_FALSE(invertor(9));   // no owner

  u.RO.insert({{1, 2}, {1, 2}});
  u.RO.insert({{1, 2}, {1, 5, 2}});
  u.RO.insert({{1, 3}, {1, 3}});
  const auto exists = [&](tpair p, const tsequence& s) { return (u.*member(texists{}))(p, s); };
  EXPECT_TRUE(exists({1, 2}, {1, 5, 2}));
  EXPECT_TRUE(exists({1, 2}, {1, 2}));
  EXPECT_FALSE(exists({1, 2}, {1, 5}));
  EXPECT_FALSE(exists({1, 3}, {1, 2}));  // under another pair
  EXPECT_FALSE(exists({2, 1}, {2, 1}));
}

TEST(PathsHelpers, FindILeavesTheCountsOfTheLastSourceInThePenaltyTable) {
  paths_testing::tcircuits gen(7);
  paths_testing::tshape shape;
  shape.elements = 8;
  truua u = gen.random(shape);
  const tid last = std::max({*u.P.rbegin(), *u.PI.rbegin(), *u.PO.rbegin()});
  u.C.insert({last, *u.P.begin()});  // the last source reaches something
  const auto expected = paths_testing::plain(u);
  ASSERT_FALSE(expected.penalty.empty());
  tpenalty& pen = u.*member(tpenalty_of{});
  pen.set(-3, 1);
  std::ostringstream f;
  u.findI(f);
  std::map<tid, int> got;
  for (const auto& [key, d] : u.DELTA) {
    if (pen.get(key.s) != 0) got[key.s] = pen.get(key.s);
  }
  EXPECT_EQ(got, expected.penalty);
  EXPECT_EQ(pen.get(-3), 0);
}

TEST(PathsHelpers, FindIOnAUnitWithoutPortsLeavesThePenaltyTableAsItWas) {
  truua u = paths_testing::sketch({{}, {{1, 2}}, {{2, 1}}});
  tpenalty& pen = u.*member(tpenalty_of{});
  pen.set(1, 4);
  std::ostringstream f;
  u.findI(f);
  EXPECT_EQ(pen.get(1), 4);  // no source, so the table was never emptied
  EXPECT_TRUE(u.DELTA.empty());
  EXPECT_EQ(f.str(), "100%\n");
}

// The port graph: steps of C and M merged per port in id order, pairs with a
// port outside the unit dropped, and the transfers whose DELTA another source
// may lower to 0 marked (not a wire, both ends in one connected component of
// the wires).
TEST(PortGraph, StepsOfWiresAndTransfersOverThePortsOfTheUnit) {
  truua u = paths_testing::sketch(
      {{2, 4, 6, 8, 10}, {{2, 4}, {4, 2}, {4, 6}, {8, 10}, {6, 9}}, {{2, 4}, {4, 8}, {6, 2}, {9, 2}}, {6}});
  u.PI = {1};
  u.PO = {12};
  u.C.insert({1, 2});
  u.M.insert({10, 12});
  const tport_graph g(u);
  ASSERT_EQ(g.size(), 7);
  const tid ids[] = {1, 2, 4, 6, 8, 10, 12};
  for (std::int32_t k = 0; k < g.size(); ++k) EXPECT_EQ(g.id(k), ids[k]);

  struct tseen {
    tid from, to;
    bool wire, transfer, may_drop_to_zero;
    bool operator==(const tseen&) const = default;
  };
  std::vector<tseen> seen;
  std::size_t count = 0;
  for (std::int32_t k = 0; k < g.size(); ++k) {
    EXPECT_EQ(g.step_base(k), count);
    for (const tstep& st : g.steps(k)) {
      seen.push_back({g.id(k), g.id(st.to), st.wire, st.transfer, st.may_drop_to_zero});
      ++count;
    }
  }
  EXPECT_EQ(count, g.step_count());
  const std::vector<tseen> expected = {
      {1, 2, true, false, false},  {2, 4, true, true, false},  // a pair in C and M is both
      {4, 2, true, false, false},  {4, 6, true, false, false},   {4, 8, false, true, false},  // 8 is wired to 10 only
      {6, 2, false, true, true},                                  // 6-4-2 over wires: the transfer may drop to 0
      {8, 10, true, false, false}, {10, 12, false, true, false},  // (6,9) and (9,2) leave the unit
  };
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(g.any_may_drop_to_zero());
  EXPECT_TRUE(g.inverts(3));  // port 6
  EXPECT_FALSE(g.inverts(1));
  EXPECT_TRUE(g.has_wire(1) && g.has_transfer(1));
  EXPECT_FALSE(g.has_wire(6) || g.has_transfer(6));  // port 12 has no step
}

}  // namespace
