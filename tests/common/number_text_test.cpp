// Counts grouped by thousands: every group boundary and the largest count.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "common/number_text.h"

namespace {

TEST(Grouped, CommaBetweenEachGroupOfThree) {
  const std::pair<std::uintmax_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {13915, "13,915"},
      {100000, "100,000"},
      {1234567, "1,234,567"},
      {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(grouped(n), want) << n;
}

}  // namespace
