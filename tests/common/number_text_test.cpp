// Counts grouped by thousands: every group boundary and the largest count.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "common/number_text.h"

namespace {

// The first group takes what is left over, one to three digits: 13915 splits into 13 and 915, and
// the 20 digits of the largest 64-bit count into 18 and six full groups.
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

// A run of digits is grouped only when it stands alone as a whole number. Digits after a letter
// (Rx1234), on either side of a decimal point, or already grouped by commas stay as they are, and
// so does a run of 23 digits, which is beyond 64 bits.
TEST(GroupedNumbers, WholeNumbersInATextGroupedAndTheRestKept) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"7 of 25 (optimal), flip-flops: 264 of 1118", "7 of 25 (optimal), flip-flops: 264 of 1,118"},
      {"71 of 800 (best found, at least 47)", "71 of 800 (best found, at least 47)"},
      {"12345", "12,345"},
      {"99.9 % and 1234.5678", "99.9 % and 1234.5678"},
      {"already 1,234 and 13,915", "already 1,234 and 13,915"},
      {"Rx1234 and g2950 stay, 2950 not", "Rx1234 and g2950 stay, 2,950 not"},
      {"a 12345678901234567890123 b", "a 12345678901234567890123 b"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(grouped_numbers(text), want) << text;
}

}  // namespace
