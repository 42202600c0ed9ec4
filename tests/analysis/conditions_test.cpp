// Transfer condition relation (MI): element descriptions instantiated with
// the element's port identifiers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis_oracle.h"
#include "random_unit.h"
#include "same_analysis.h"
#include "truua_probe.h"
#include "unit_builder.h"

namespace {

using namespace unitfx;

using tentry = std::pair<tpair, tmiel>;

std::vector<tentry> entries(const tmi& mi) { return {mi.begin(), mi.end()}; }

// Multiplexer 5 (A 10, B 11, S 12, Y 13 and a second A, 15) whose type has
// two transfers from A to Y; port 8 named B belongs to element 6.
class Conditions : public testing::Test {
 protected:
  void SetUp() override { two_transfer_mux_unit(u); }

  truua u;
};

TEST_F(Conditions, EveryTransferOfEveryElementInDescriptionOrder) {
  u.MI.insert({tpair{1, 2}, tmiel{}});  // replaced
  u.makeMI();
  const std::vector<tentry> expected{
      {{-1, 40}, {{-1, "=1"}}},                  // names that no port of 6 bears
      {{10, 13}, {{12, "0"}}},                   // the first A->Y
      {{10, 13}, {{-1, "==^"}, {12, "=[11]"}}},  // the second, after it
      {{11, 13}, {{12, "1"}}},
  };
  EXPECT_EQ(entries(u.MI), expected);
}

TEST_F(Conditions, ElementWithoutTypeOrDescriptionIsSkipped) {
  element(u, 1, "NOPE", {{1, "A"}}, {{2, "Y"}});  // no description
  element(u, 3, "MUX", {{3, "A"}}, {{4, "Y"}});
  u.ELT.erase(3);  // no type
  element(u, 7, "MUX", {{20, "A"}, {21, "B"}}, {{22, "Y"}});
  u.makeMI();
  std::vector<tpair> keys;
  for (const auto& [key, conditions] : u.MI) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<tpair>{{-1, 40}, {10, 13}, {10, 13}, {11, 13}, {20, 22}, {20, 22}, {21, 22}}));
}

TEST_F(Conditions, ElementWithoutPortsGivesUnknownIdentifiers) {
  u.E.insert(9);
  u.ELT[9] = "ODD";
  u.makeMI();
  EXPECT_EQ(u.MI.count(tpair{-1, -1}), 1u);
}

TEST_F(Conditions, PortNamesAreLookedUpAmongTheElementsPorts) {
  u.GN[16] = "S";       // named, but no port of any element
  u.PSI[5].insert(17);  // a port of 5 without a name
  struct tcase {
    tid el;
    const char* name;
    tid expected;
  };
  for (const tcase& c : {tcase{5, "A", 10}, tcase{5, "B", 11}, tcase{5, "Y", 13}, tcase{6, "B", 8}, tcase{5, "Q", -1},
                         tcase{5, "", -1}, tcase{5, "a", -1}, tcase{99, "A", -1}, tcase{6, "S", -1}}) {
    EXPECT_EQ(truua_probe::gn2id(u, c.el, c.name), c.expected) << c.el << " " << c.name;
  }
}

TEST_F(Conditions, ConditionTextsEndingInAPortNameReferToItsIdentifier) {
  struct tcase {
    const char* text;
    const char* expected;
  };
  for (const tcase& c :
       {tcase{"==^", "==^"}, tcase{"==v", "==v"}, tcase{"=B", "=[11]"}, tcase{"==B", "==[11]"}, tcase{"=A", "=[10]"},
        tcase{"=Y", "=[13]"}, tcase{"<=B", "<=[11]"}, tcase{"<B", "<[11]"}, tcase{"A>B", "A>[11]"},
        tcase{"=A=B", "=A=[11]"}, tcase{"<A>B", "<A>B"}, tcase{"=Z", "=Z"}, tcase{"=B ", "=B "}, tcase{"=", "="},
        tcase{"B", "B"}, tcase{"", ""}, tcase{"==^B", "==^B"}, tcase{"0", "0"}}) {
    EXPECT_EQ(truua_probe::subst_mset(u, 5, c.text), c.expected) << c.text;
  }
  EXPECT_EQ(truua_probe::subst_mset(u, 6, "=B"), "=[8]");
  EXPECT_EQ(truua_probe::subst_mset(u, 6, "=A"), "=A");
}

// makeMI and its lookups against the oracle on random units.
TEST(RandomConditions, MatchThePlainAlgorithm) {
  long substituted = 0, unknown = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const truua base = unitgen::tgenerator(seed).unit({seed % 2 ? 8 : 25, 0, 2});
    truua u = base, want = base;
    u.makeMI();
    oracle::makeMI(want);
    ASSERT_TRUE(same_analysis(u, want)) << "seed " << seed;
    for (tid el : base.E) {
      for (const char* name : {"A", "B", "D", "S", "R", "Y", "Q", "Z", "CLK", "EN", "X"}) {
        ASSERT_EQ(truua_probe::gn2id(base, el, name), oracle::gn2id(base, el, name));
      }
      for (const char* text : {"=B", "<=A", ">Q", "=CLK", "==^", "=NONE", "S=1"}) {
        ASSERT_EQ(truua_probe::subst_mset(base, el, text), oracle::subst_mset(base, el, text));
      }
    }
    for (const auto& [key, conditions] : u.MI) {
      unknown += key.f == -1 || key.s == -1;
      for (const tidstrpair& c : conditions) substituted += c.s.find('[') != std::string::npos;
    }
  }
  EXPECT_GT(substituted, 0);
  EXPECT_GT(unknown, 0);
}

}  // namespace
