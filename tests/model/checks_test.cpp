// The consistency checks of a model.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "model/uua.h"

namespace {

// A model that passes check_validity.
tuua valid_model() {
  tuua u;
  u.E = {1, 2};
  u.R = {1};
  u.INP = {3};
  u.OUTP = {4};
  u.P = {3, 4};
  u.C = {{4, 3}};
  return u;
}

TEST(CheckValidity, FirstFailingTestDecides) {
  struct tcase {
    const char* what;
    std::function<void(tuua&)> change;
    terr code;
  };
  const tcase cases[] = {
      {"valid", [](tuua&) {}, ERR_OK},
      {"no inputs", [](tuua& u) { u.INP.clear(); }, ERR_NO_INPUTS},
      {"no inputs and no outputs", [](tuua& u) { u.INP.clear(), u.OUTP.clear(); }, ERR_NO_INPUTS},
      {"everything empty", [](tuua& u) { u = tuua{}; }, ERR_NO_INPUTS},
      {"no outputs", [](tuua& u) { u.OUTP.clear(); }, ERR_NO_OUTPUTS},
      {"no outputs, no connections", [](tuua& u) { u.OUTP.clear(), u.C.clear(); }, ERR_NO_OUTPUTS},
      {"no connections", [](tuua& u) { u.C.clear(); }, ERR_NO_CONNECTIONS},
      {"no connections, no registers", [](tuua& u) { u.C.clear(), u.R.clear(); }, ERR_NO_CONNECTIONS},
      {"no registers", [](tuua& u) { u.R.clear(); }, ERR_NO_REGISTERS},
      {"no registers, element 0", [](tuua& u) { u.R.clear(), u.E.insert(0); }, ERR_NO_REGISTERS},
      {"element 0", [](tuua& u) { u.E.insert(0); }, ERR_ELEMENT_IDX},
      {"negative element", [](tuua& u) { u.E.insert(-7); }, ERR_ELEMENT_IDX},
      {"element 0 and port 0", [](tuua& u) { u.E.insert(0), u.P.insert(0); }, ERR_ELEMENT_IDX},
      {"port 0", [](tuua& u) { u.P.insert(0); }, ERR_GATE_IDX},
      {"negative port", [](tuua& u) { u.P.insert(-2147483647 - 1); }, ERR_GATE_IDX},
      // only E and P are checked for their numbers
      {"other sets with 0",
       [](tuua& u) {
         u.INP.insert(0), u.R.insert(-1), u.C.insert({0, 0}), u.PI.insert(0);
       },
       ERR_OK},
      {"no elements, no ports", [](tuua& u) { u.E.clear(), u.P.clear(); }, ERR_OK},
  };
  for (const tcase& c : cases) {
    tuua u = valid_model();
    c.change(u);
    EXPECT_EQ(u.check_validity(), c.code) << c.what;
  }
}

TEST(CheckUnbound, Inputs) {
  tuua u;
  EXPECT_EQ(u.check_ipunbound(telset{}), 0);

  u.INP = {7};
  u.C = {{7, 7}};
  u.OUTP = {7};
  EXPECT_EQ(u.check_ipunbound(u.INP), 7);  // a pair of a port with itself never binds it

  u = tuua{};
  u.INP = {7};
  u.OUTP = {3};
  u.C = {{3, 7}};
  EXPECT_EQ(u.check_ipunbound(u.INP), 0);
  u.C = {{7, 3}};
  EXPECT_EQ(u.check_ipunbound(u.INP), 7);

  // Drivers are OUTP, CI and PI; nothing else drives.
  for (telset tuua::*driver : {&tuua::OUTP, &tuua::CI, &tuua::PI}) {
    tuua v;
    v.C = {{3, 7}};
    (v.*driver).insert(3);
    EXPECT_EQ(v.check_ipunbound(telset{7}), 0);
  }
  for (telset tuua::*other : {&tuua::INP, &tuua::PO, &tuua::P, &tuua::E, &tuua::R}) {
    tuua v;
    v.C = {{3, 7}};
    (v.*other).insert(3);
    EXPECT_EQ(v.check_ipunbound(telset{7}), 7);
  }

  // The set asked about need not be INP; among the unbound the smallest is returned.
  u = tuua{};
  u.PI = {1};
  u.C = {{1, 5}, {1, 9}};
  EXPECT_EQ(u.check_ipunbound(telset{9, 8, 5, 6}), 6);
  EXPECT_EQ(u.check_ipunbound(telset{9, 5}), 0);
}

TEST(CheckUnbound, Outputs) {
  tuua u;
  EXPECT_EQ(u.check_opunbound(), 0);

  u.OUTP = {7};
  u.INP = {7};
  u.C = {{7, 7}};
  EXPECT_EQ(u.check_opunbound(), 7);

  u = tuua{};
  u.OUTP = {7};
  u.INP = {3};
  u.C = {{7, 3}};
  EXPECT_EQ(u.check_opunbound(), 0);
  u.C = {{3, 7}};
  EXPECT_EQ(u.check_opunbound(), 7);

  for (telset tuua::*driven : {&tuua::INP, &tuua::CI, &tuua::PO}) {
    tuua v;
    v.OUTP = {7};
    v.C = {{7, 3}};
    (v.*driven).insert(3);
    EXPECT_EQ(v.check_opunbound(), 0);
  }
  for (telset tuua::*other : {&tuua::PI, &tuua::P, &tuua::E}) {
    tuua v;
    v.OUTP = {7};
    v.C = {{7, 3}};
    (v.*other).insert(3);
    EXPECT_EQ(v.check_opunbound(), 7);
  }
  // Another output is not driven by it: 3 is bound, 7 is not.
  u = tuua{};
  u.OUTP = {3, 7};
  u.PO = {9};
  u.C = {{7, 3}, {3, 9}};
  EXPECT_EQ(u.check_opunbound(), 7);

  u = tuua{};
  u.OUTP = {2, 4, 6, 8};
  u.PO = {10};
  u.C = {{2, 10}, {6, 10}, {8, 8}};
  EXPECT_EQ(u.check_opunbound(), 4);
  u.C.insert({4, 10});
  EXPECT_EQ(u.check_opunbound(), 8);
}

// The checks as their definition reads: for each port in ascending order,
// look for a partner in the ascending union of the sets that can bind it.
telset unite(const telset& a, const telset& b, const telset& c) {
  telset q = a;
  q.insert(b.begin(), b.end());
  q.insert(c.begin(), c.end());
  return q;
}

tid literal_ipunbound(const tuua& u, const telset& input) {
  const telset q = unite(u.OUTP, u.CI, u.PI);
  for (tid x : input) {
    bool bound = false;
    for (tid p : q) {
      if (p != x && u.C.contains(tpair{p, x})) {
        bound = true;
        break;
      }
    }
    if (!bound) return x;
  }
  return 0;
}

tid literal_opunbound(const tuua& u) {
  const telset q = unite(u.INP, u.CI, u.PO);
  for (tid x : u.OUTP) {
    bool bound = false;
    for (tid p : q) {
      if (p != x && u.C.contains(tpair{x, p})) {
        bound = true;
        break;
      }
    }
    if (!bound) return x;
  }
  return 0;
}

TEST(CheckUnbound, AgreeWithTheirDefinitionOnRandomModels) {
  std::mt19937 rng(77);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int found_in = 0, found_out = 0;
  for (int round = 0; round < 3000; ++round) {
    // A small range of numbers, 0 and negative ones included, so that sets
    // overlap, self pairs occur and every outcome is common.
    const int lo = -2, hi = pick(3, 14), density = pick(1, 6);
    auto fill = [&](telset& s) {
      for (int n = pick(0, density); n > 0; --n) s.insert(pick(lo, hi));
    };
    tuua u;
    fill(u.INP), fill(u.OUTP), fill(u.CI), fill(u.PI), fill(u.PO);
    for (int n = pick(0, 4 * density); n > 0; --n) u.C.insert({pick(lo, hi), pick(lo, hi)});
    telset input;
    fill(input);

    const tid in_want = literal_ipunbound(u, input);
    const tid out_want = literal_opunbound(u);
    ASSERT_EQ(u.check_ipunbound(input), in_want) << "round " << round;
    ASSERT_EQ(u.check_ipunbound(u.INP), literal_ipunbound(u, u.INP)) << "round " << round;
    ASSERT_EQ(u.check_opunbound(), out_want) << "round " << round;
    found_in += in_want != 0;
    found_out += out_want != 0;
  }
  // Both outcomes occurred often enough to mean something.
  EXPECT_GT(found_in, 300);
  EXPECT_LT(found_in, 2700);
  EXPECT_GT(found_out, 300);
  EXPECT_LT(found_out, 2700);
}

}  // namespace
