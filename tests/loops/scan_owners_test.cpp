// The owner index answers as the walk over PSI does (the smallest element
// holding the port), with its table for dense numbers and without it.
#include <gtest/gtest.h>

#include "loops/port_owners.h"

namespace {

// The plain walk: the first element in PSI order whose ports hold `port`.
tid walk(const tidsetmap& PSI, tid port) {
  for (const auto& [el, ports] : PSI) {
    if (ports.contains(port)) return el;
  }
  return 0;
}

TEST(PortOwners, AnswersAsTheWalkOverPsi) {
  const std::vector<tidsetmap> cases = {
      {},
      {{3, {}}},
      {{1, {10, 11}}, {2, {11, 12}}, {4, {9}}, {7, {}}},          // dense, a shared port
      {{1, {5, 2000000000}}, {2, {5, 123456789}}, {3, {-7, 1}}},  // far apart: no table
      {{2, {-3, -2}}, {5, {-2, 0, 4}}},                           // numbers below 1
  };
  for (const tidsetmap& PSI : cases) {
    const tportowners owners(PSI);
    std::vector<tid> asked = {-8, -7, -3, -2, -1, 0, 1, 2, 4, 5, 8, 9, 10, 11, 12, 13, 123456789, 2000000000};
    for (tid port : asked) EXPECT_EQ(owners.owner(port), walk(PSI, port)) << "port " << port;
  }
}

}  // namespace
