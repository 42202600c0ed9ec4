// The testability figures: the shares and their words, the ports that fail
// by cause and place with the register a scan would serve them through, and
// their agreement with the verdict of check_testable.
#include "analysis/testability_figures.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "random_unit.h"
#include "unit_builder.h"

namespace {

using namespace unitfx;

TEST(ShareText, RoundsToOneDecimalAndReadsWholeOnlyWhenWhole) {
  struct tcase {
    tshare s;
    const char* text;
  };
  for (const tcase& c :
       {tcase{{0, 0}, "0 of 0"}, tcase{{0, 4}, "0 of 4 (0.0 %)"}, tcase{{3, 3}, "3 of 3 (100.0 %)"},
        tcase{{1, 3}, "1 of 3 (33.3 %)"}, tcase{{2, 3}, "2 of 3 (66.7 %)"}, tcase{{1, 16}, "1 of 16 (6.3 %)"},
        tcase{{9999, 10000}, "9,999 of 10,000 (99.9 %)"}, tcase{{1, 100000}, "1 of 100,000 (0.1 %)"}}) {
    EXPECT_EQ(share_text(c.s), c.text);
  }
  EXPECT_EQ(percent_text({0, 0}), "-");
}

TEST(ShareText, ChangesInPoints) {
  struct tcase {
    tshare before, after;
    const char* text;
  };
  for (const tcase& c :
       {tcase{{1, 2}, {3, 4}, "+25.0 points"}, tcase{{3, 4}, {1, 3}, "-41.7 points"}, tcase{{1, 2}, {2, 4}, "0"},
        tcase{{0, 0}, {1, 2}, "-"}, tcase{{5000, 10000}, {5001, 10000}, "+0.1 points"}}) {
    EXPECT_EQ(share_change_text(c.before, c.after), c.text);
  }
}

// The two-register unit: registers 1 (D 1, Q 2) and 2 (D 4, Q 5), whose
// ports do not count; multiplexer 3 with inputs 7, 8, 9 and output 10.
struct tport_case {
  const char* name;
  std::function<void(truua&)> build;  // I, TDR, TRV
  tshare fed, observed;
  std::vector<std::vector<tid>> unfed, unobserved;  // the ports of each group, in group order
};

void PrintTo(const tport_case& c, std::ostream* os) { *os << c.name; }

class PortFigures : public testing::TestWithParam<tport_case> {};

TEST_P(PortFigures, CountAndGroupAsTheVerdictDecides) {
  truua u;
  two_register_unit(u);
  GetParam().build(u);
  const ttestability_figures f = testability_figures(u, {}, true, false);
  EXPECT_EQ(f.fed_inputs, GetParam().fed);
  EXPECT_EQ(f.observed_outputs, GetParam().observed);
  std::vector<std::vector<tid>> unfed, unobserved;
  std::size_t failing = 0;
  for (const tport_group& g : f.groups) {
    (g.cause == tport_cause::unfed ? unfed : unobserved).push_back(g.ports);
    EXPECT_EQ(g.where, "type MUX");
    EXPECT_EQ(g.suggested, 0);
    failing += g.ports.size();
  }
  EXPECT_EQ(unfed, GetParam().unfed);
  EXPECT_EQ(unobserved, GetParam().unobserved);
  EXPECT_EQ(f.failing_ports, failing);
  // The verdict names a failing port exactly when there is one.
  const tid named = u.check_testable();
  EXPECT_EQ(named != 0, failing != 0);
  if (named != 0) EXPECT_EQ(named, f.groups.front().ports.front());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Units, PortFigures,
    testing::Values(
        tport_case{"AllTestable", [](truua& u) { u.I = {{100, 7}, {100, 8}, {100, 9}, {10, 200}}; },
                   {3, 3}, {1, 1}, {}, {}},
        tport_case{"OnePortUnfed", [](truua& u) { u.I = {{100, 7}, {100, 9}, {10, 200}}; },
                   {2, 3}, {1, 1}, {{8}}, {}},
        tport_case{"InvertingPathsDoNotFeed", [](truua& u) { u.I = {{100, 7}, {100, 9}, {10, 200}}, u.II = {{100, 8}}; },
                   {2, 3}, {1, 1}, {{8}}, {}},
        tport_case{"RegistersFeedAndObserve",
                   [](truua& u) { u.I = {{100, 7}, {100, 9}}, u.TDR[8] = {1}, u.TRV[10] = {2}; },
                   {3, 3}, {1, 1}, {}, {}},
        tport_case{"RegisterPortsDoNotCount", [](truua& u) { u.I = {{100, 7}, {100, 8}, {100, 9}, {10, 200}, {5, 4}}; },
                   {3, 3}, {1, 1}, {}, {}},
        tport_case{"NothingReaches", [](truua&) {}, {0, 3}, {0, 1}, {{7, 8, 9}}, {{10}}}));
// clang-format on

TEST(PortFigures, UnitWithoutCountedPortsIsZeroOfZero) {
  truua u;
  common_types(u);
  element(u, 1, "DFF", {{1, "D"}}, {{2, "Q"}}, {{3, "CLK"}});
  const ttestability_figures f = testability_figures(u, {}, true, true);
  EXPECT_EQ(f.fed_inputs, (tshare{0, 0}));
  EXPECT_EQ(f.observed_outputs, (tshare{0, 0}));
  EXPECT_EQ(f.controllable, (tshare{0, 0}));
  EXPECT_TRUE(f.groups.empty());
  std::ostringstream out;
  print_figures(u, {}, f, out);
  EXPECT_EQ(out.str(),
            "  element inputs fed: 0 of 0\n  element outputs observed: 0 of 0\n"
            "  test registers controllable: 0 of 0, observable: 0 of 0\n"
            "  registers served: feeding 0 of 0, reading 0 of 0\n  ports not testable: none\n");
}

TEST(PortFigures, OnlyTheStagesThatRanAreCounted) {
  truua u;
  two_register_unit(u);
  u.TIR = {{1, {1}}};  // register 1 is loaded from the primary input
  u.I = {{100, 1}};
  const ttestability_figures none = testability_figures(u, {}, false, false);
  EXPECT_EQ(none, (ttestability_figures{}));
  std::ostringstream out;
  print_figures(u, {}, none, out);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(testability_figures(u, {}, false, true).controllable, (tshare{1, 1}));
}

// The two-register unit and a third register 4 (D 40, Q 41): 1 and 2 are
// test registers of themselves, only 1 is loaded from the primary input and
// read at the primary output, so only 1 is controllable and observable and
// serves; the inputs 7 and 9 are fed from the primary input.
struct tregister_case {
  const char* name;
  std::function<void(truua&)> build;  // TDR, TRV, SCAN
  std::vector<tport_cause> causes;    // of the groups, in order
  std::vector<tid> suggested;
};

void PrintTo(const tregister_case& c, std::ostream* os) { *os << c.name; }

class RegisterFigures : public testing::TestWithParam<tregister_case> {};

TEST_P(RegisterFigures, NameTheRegisterWhoseScanServesThePorts) {
  truua u;
  two_register_unit(u);
  element(u, 4, "DFF", {{40, "D"}}, {{41, "Q"}}, {{42, "CLK"}});
  u.I = {{100, 7}, {100, 9}, {100, 1}, {2, 200}};
  u.TIR = {{1, {1}}, {2, {2}}};
  u.TOR = {{1, {1}}, {2, {2}}};
  GetParam().build(u);
  const ttestability_figures f = testability_figures(u, {}, true, true);
  EXPECT_EQ(f.controllable, (tshare{1, 2}));
  EXPECT_EQ(f.observable, (tshare{1, 2}));
  EXPECT_EQ(f.fed_inputs, (tshare{3, 3}));
  std::vector<tport_cause> causes;
  std::vector<tid> suggested;
  for (const tport_group& g : f.groups) causes.push_back(g.cause), suggested.push_back(g.suggested);
  EXPECT_EQ(causes, GetParam().causes);
  EXPECT_EQ(suggested, GetParam().suggested);
}

using enum tport_cause;
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Units, RegisterFigures,
    testing::Values(
        tregister_case{"ServedRegisterFeeds", [](truua& u) { u.TDR[8] = {1, 2}, u.TRV[10] = {1}; }, {}, {}},
        tregister_case{"OnlyUnservedRegistersFeed", [](truua& u) { u.TDR[8] = {2}, u.TRV[10] = {1}; },
                       {fed_by_unserved}, {2}},
        tregister_case{"ScannedRegisterServes", [](truua& u) { u.TDR[8] = {2}, u.TRV[10] = {2}, u.SCAN = {2}; }, {}, {}},
        tregister_case{"BothSidesUnserved", [](truua& u) { u.TDR[8] = {2}, u.TRV[10] = {2}; },
                       {fed_by_unserved, read_by_unserved}, {2, 2}},
        tregister_case{"UnobservedComesBeforeUnserved", [](truua& u) { u.TDR[8] = {2}; },
                       {unobserved, fed_by_unserved}, {0, 2}},
        tregister_case{"MostNamedRegisterSuggested",
                       [](truua& u) { u.I.erase({100, 7}), u.TDR[7] = {2, 4}, u.TDR[8] = {4}, u.TRV[10] = {1}; },
                       {fed_by_unserved}, {4}},
        tregister_case{"LowestOfATieSuggested",
                       [](truua& u) { u.I.erase({100, 7}), u.TDR[7] = {2, 4}, u.TDR[8] = {4, 2}, u.TRV[10] = {1}; },
                       {fed_by_unserved}, {2}}));
// clang-format on

TEST(PortGroups, FollowTheSourcePlacesMostPortsFirst) {
  truua u;
  two_register_unit(u);  // nothing reaches the multiplexer's ports 7, 8, 9 and 10
  tsource_names names;
  names.set_element(3, {"$mux$top.v:12$4", "top.v", 12, ""});
  names.set_port(7, {"", "", 0, "sel[0]"});
  names.set_port(8, {"", "", 0, "sel[1]"});
  names.set_port(9, {"", "", 0, "en"});
  const ttestability_figures f = testability_figures(u, names, true, false);
  ASSERT_EQ(f.groups.size(), 3u);
  EXPECT_EQ(f.groups[0].where, "top.v:12, signal sel");
  EXPECT_EQ(f.groups[0].ports, (std::vector<tid>{7, 8}));
  // One port each: the cause first, then the place.
  EXPECT_EQ(f.groups[1].where, "top.v:12, signal en");
  EXPECT_EQ(f.groups[1].cause, unfed);
  EXPECT_EQ(f.groups[2].cause, unobserved);
  EXPECT_EQ(f.groups[2].where, "top.v:12");

  std::ostringstream out;
  print_figures(u, names, f, out, "  ", 2);
  EXPECT_EQ(out.str(),
            "  element inputs fed: 0 of 3 (0.0 %)\n  element outputs observed: 0 of 1 (0.0 %)\n"
            "  ports not testable: 4 in 3 groups\n"
            "    2 ports fed by no primary input and no register: top.v:12, signal sel\n"
            "    1 port fed by no primary input and no register: top.v:12, signal en\n"
            "    and 1 more group (1 port)\n");
}

// On random units: the figures agree with the verdict, and the register
// classes are those of the scan stage before its choice.
TEST(RandomFigures, AgreeWithTheVerdictAndTheScanStage) {
  long failing = 0, controllable = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    truua u = unitgen::tgenerator(seed).unit({seed % 2 ? 8 : 20, 30, 6});
    u.findTDR();
    u.findTRV();
    u.findTIR();
    u.findTOR();
    u.makeCTR();
    u.makeOBS();
    u.makeCTDR(u.ATDR, u.TIR, u.CTR, u.CTDR);
    u.makeCTDR(u.ATRV, u.TOR, u.OBS, u.OTRV);
    const tregister_classes c = register_classes(u);
    ASSERT_EQ(c.ATDR, u.ATDR) << "seed " << seed;
    ASSERT_EQ(c.ATRV, u.ATRV) << "seed " << seed;
    ASSERT_EQ(c.ATIR, u.ATIR) << "seed " << seed;
    ASSERT_EQ(c.ATOR, u.ATOR) << "seed " << seed;
    ASSERT_EQ(c.CTR, u.CTR) << "seed " << seed;
    ASSERT_EQ(c.OBS, u.OBS) << "seed " << seed;
    ASSERT_EQ(c.CTDR, u.CTDR) << "seed " << seed;
    ASSERT_EQ(c.OTRV, u.OTRV) << "seed " << seed;
    controllable += static_cast<long>(c.CTR.size());

    const ttestability_figures f = testability_figures(u, {}, true, true);
    bool verdict_group = false;
    for (const tport_group& g : f.groups) verdict_group |= g.cause == unfed || g.cause == unobserved;
    const tid named = u.check_testable();
    ASSERT_EQ(named != 0, verdict_group) << "seed " << seed;
    failing += named != 0;
    // The scan choice adds to CTR and OBS; the figures stay those before it.
    u.makeSCAN();
    ASSERT_EQ(testability_figures(u, {}, true, true).controllable, f.controllable) << "seed " << seed;
  }
  EXPECT_GT(failing, 0);
  EXPECT_GT(controllable, 0);
}

}  // namespace
