/*
 * Pins the exact message for five known error codes and checks that 15 and -1 both give the
 * unknown-error text, so a negative code gets an answer too.
 */
#include "common/errors.h"

#include <gtest/gtest.h>

TEST(GetErrStr, TableAndUnknownCodes) {
  EXPECT_EQ(GetErrStr(0), "OK");
  EXPECT_EQ(GetErrStr(2), "ERROR: Unable to open file(s)");
  EXPECT_EQ(GetErrStr(5), "ERROR: Invalid file format");
  EXPECT_EQ(GetErrStr(13), "ERROR: Invalid gate IDX in file (IDX must be greater than 0)");
  EXPECT_EQ(GetErrStr(14), "ERROR: Unable read all sets, the model is incomplete");
  EXPECT_EQ(GetErrStr(15), "ERROR: Unknown error encountered");
  EXPECT_EQ(GetErrStr(-1), "ERROR: Unknown error encountered");
}
