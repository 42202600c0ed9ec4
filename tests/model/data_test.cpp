// The identifier pairs, the containers' order and the two small operations of
// the model class.
#include <gtest/gtest.h>

#include <vector>

#include "model_testing.h"

namespace {

using ufm_test::sample_model;

TEST(ModelPairs, PairsIterateByFirstThenSecond) {
  tpairset s;
  for (tpair p : {tpair{1, 5}, tpair{2, 0}, tpair{1, 3}}) s.insert(p);
  EXPECT_EQ(std::vector<tpair>(s.begin(), s.end()), (std::vector<tpair>{{1, 3}, {1, 5}, {2, 0}}));

  // Identifiers compare as signed numbers.
  EXPECT_TRUE((tpair{-1, 9} < tpair{0, -5}));
  EXPECT_TRUE((tpair{3, -2} < tpair{3, 1}));
  EXPECT_FALSE((tpair{3, 1} < tpair{3, 1}));
}

TEST(ModelPairs, IdStringPairsIterateByIdThenText) {
  tmiel s;
  for (const char* t : {"b", "a"}) s.insert({3, t});
  s.insert({2, "z"});
  s.insert({3, "ab"});
  EXPECT_EQ(std::vector<tidstrpair>(s.begin(), s.end()),
            (std::vector<tidstrpair>{{2, "z"}, {3, "a"}, {3, "ab"}, {3, "b"}}));

  // Bytes compare as unsigned values, a proper prefix first.
  EXPECT_TRUE((tidstrpair{1, "z"} < tidstrpair{1, "\xff"}));
  EXPECT_TRUE((tidstrpair{1, ""} < tidstrpair{1, std::string(1, '\0')}));
  EXPECT_FALSE((tidstrpair{1, "a"} < tidstrpair{1, "a"}));
}

TEST(ModelPairs, MultimapsKeepEqualKeysInInsertionOrder) {
  tro ro;
  ro.insert({{1, 2}, {1, 5, 2}});
  ro.insert({{1, 2}, {1, 2}});
  ro.insert({{0, 9}, {0, 9}});  // a smaller key inserted last still sorts first
  ro.insert({{1, 2}, {1, 7, 2}});
  std::vector<tsequence> paths;
  for (const auto& [k, seq] : ro) paths.push_back(seq);
  EXPECT_EQ(paths, (std::vector<tsequence>{{0, 9}, {1, 5, 2}, {1, 2}, {1, 7, 2}}));

  tmi mi;
  mi.insert({{4, 5}, {{1, "b"}}});
  mi.insert({{4, 5}, {}});
  mi.insert({{4, 5}, {{1, "a"}}});
  std::vector<tmiel> conds;
  for (const auto& [k, el] : mi) conds.push_back(el);
  EXPECT_EQ(conds, (std::vector<tmiel>{{{1, "b"}}, {}, {{1, "a"}}}));
}

TEST(ModelPairs, IndexingLookupInsertsDefaultEntry) {
  tuua u;
  EXPECT_EQ(u.GN[5], "");
  EXPECT_EQ(u.WIDTH[3], 0);
  EXPECT_TRUE(u.PSI[2].empty());
  EXPECT_EQ((u.DELTA[{1, 2}]), 0);
  EXPECT_EQ(u.GN.size(), 1u);
  EXPECT_EQ(u.WIDTH.size(), 1u);
  EXPECT_EQ(u.PSI.size(), 1u);
  EXPECT_EQ(u.DELTA.size(), 1u);
}

// Whether every field of `u` is empty, naming those that are not.
testing::AssertionResult all_empty(const tuua& u) {
  std::string filled;
  for_each_field([&](const auto& field) {
    if (!field.of(u).empty()) filled += " " + std::string(field.key);
  });
  if (filled.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "filled:" << filled;
}

TEST(ModelClass, NewModelIsEmpty) { EXPECT_TRUE(all_empty(tuua{})); }

TEST(ModelClass, ClearEmptiesEveryField) {
  tuua u = sample_model();
  // The sample fills every field, so clearing has something to do everywhere.
  for_each_field([&](const auto& field) { EXPECT_FALSE(field.of(u).empty()) << field.key; });
  u.clear();
  EXPECT_TRUE(all_empty(u));
  EXPECT_TRUE(u == tuua{});

  // A cleared model is usable as before.
  u.E.insert(4);
  u.name = "x";
  EXPECT_EQ(u.E.size(), 1u);
}

TEST(ModelClass, CopyIsDeepAndEqual) {
  const tuua a = sample_model();
  tuua b = a;
  EXPECT_TRUE(a == b);
  b.RO.insert({{10, 12}, {10, 11, 12}});
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.RO.size(), 3u);
}

TEST(ModelClass, EqualityRespectsMultimapOrder) {
  tuua a, b;
  a.RO.insert({{1, 2}, {1, 2}});
  a.RO.insert({{1, 2}, {1, 3, 2}});
  b.RO.insert({{1, 2}, {1, 3, 2}});
  b.RO.insert({{1, 2}, {1, 2}});
  EXPECT_FALSE(a == b);
}

TEST(ModelClass, IptAsksForTheDirectedPairInI) {
  tuua u;
  EXPECT_FALSE(u.ipt(4, 7));
  u.I.insert({7, 4});
  u.II.insert({4, 7});
  u.M.insert({4, 7});
  EXPECT_FALSE(u.ipt(4, 7));  // neither the reverse pair nor other relations count
  EXPECT_TRUE(u.ipt(7, 4));
  u.I.insert({4, 7});
  EXPECT_TRUE(u.ipt(4, 7));
  u.I.erase({4, 7});
  EXPECT_FALSE(u.ipt(4, 7));
}

}  // namespace
