// The indexed transparency-path search against the plain one on random units
// of every wiring kind, on one, two and three threads.
#include <gtest/gtest.h>

#include "paths_circuits.h"
#include "paths_compare.h"

namespace {

using paths_testing::tshape;
using paths_testing::twiring;

struct tcase {
  const char* name;
  tshape shape;
  int units;
};

void PrintTo(const tcase& c, std::ostream* os) { *os << c.name; }

class PathsRandom : public ::testing::TestWithParam<tcase> {};

TEST_P(PathsRandom, SameAsPlainSearchOnAnyNumberOfThreads) {
  const tcase& c = GetParam();
  paths_testing::tcircuits gen(20240917u + static_cast<unsigned>(c.units));
  std::size_t paths = 0;
  for (int k = 0; k < c.units; ++k) {
    truua u = gen.random(c.shape);
    const auto expected = paths_testing::plain(u);
    paths += expected.RO.size();
    for (unsigned threads : {1u, 2u, 3u}) {
      const auto got = paths_testing::indexed(u, threads);
      ASSERT_EQ(paths_testing::first_difference(expected, got), "") << "unit " << k << ", " << threads << " threads";
    }
  }
  EXPECT_GT(paths, static_cast<std::size_t>(c.units));  // the units are not trivial
}

tshape shape(twiring wiring, int elements, int stray = 0) {
  tshape s;
  s.wiring = wiring;
  s.elements = elements;
  s.stray = stray;
  return s;
}

tshape inverting_chains() {
  tshape s = shape(twiring::nets, 8);
  s.inverting = 70;
  s.max_inputs = 1;
  s.max_outputs = 1;
  s.clocks = 0;
  return s;
}

tshape wide_elements() {
  tshape s = shape(twiring::partial_nets, 4);
  s.max_inputs = 5;
  s.max_outputs = 3;
  s.bidirectional = 25;
  s.extra_transfers = 40;
  return s;
}

// Random wires over ports that are often both inputs and outputs: pairs in
// both C and M, steps of weight 0 through transfers, inverters on them.
tshape bidirectional_pairs() {
  tshape s = shape(twiring::pairs, 6, 3);
  s.bidirectional = 40;
  s.extra_transfers = 30;
  s.inverting = 50;
  return s;
}

tshape no_elements() {
  tshape s = shape(twiring::pairs, 0);
  s.unit_inputs = 4;
  s.unit_outputs = 3;
  return s;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Units, PathsRandom,
    ::testing::Values(tcase{"nets", shape(twiring::nets, 6), 30}, tcase{"nets_larger", shape(twiring::nets, 12), 8},
                      tcase{"partial_nets", shape(twiring::partial_nets, 6, 2), 30},
                      tcase{"pairs", shape(twiring::pairs, 5, 2), 40},
                      tcase{"pairs_larger", shape(twiring::pairs, 8), 10},
                      tcase{"inverting_chains", inverting_chains(), 20}, tcase{"wide_elements", wide_elements(), 20},
                      tcase{"bidirectional_pairs", bidirectional_pairs(), 30},
                      tcase{"no_elements", no_elements(), 20}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
