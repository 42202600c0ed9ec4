/*
 * Checks the exact text disp_tdelta writes for a time given as whole seconds plus milliseconds.
 */
#include "common/timing.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(DispTdelta, Words) {
  struct Case {
    int tds, tdms;
    const char* text;
  };
  // Zero minutes or seconds are left out but zero milliseconds stay, in the singular; 3600 s reads
  // 60 minutes, not an hour.
  const Case cases[] = {
      {0, 7, "7 milliseconds"},
      {0, 1, "1 millisecond"},
      {0, 0, "0 millisecond"},
      {1, 1, "1 second, 1 millisecond"},
      {60, 0, "1 minute, 0 millisecond"},
      {61, 500, "1 minute, 1 second, 500 milliseconds"},
      {125, 2, "2 minutes, 5 seconds, 2 milliseconds"},
      {3600, 500, "60 minutes, 500 milliseconds"},
  };
  for (const Case& c : cases) {
    std::ostringstream os;
    disp_tdelta(os, c.tds, c.tdms);
    EXPECT_EQ(os.str(), c.text) << c.tds << "s " << c.tdms << "ms";
  }
}
