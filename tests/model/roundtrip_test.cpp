// Writing a model and reading it back gives the same model.
#include <gtest/gtest.h>

#include <string>

#include "model_testing.h"

namespace {

using ufm_test::describe_difference;
using ufm_test::load_path;
using ufm_test::model_text;
using ufm_test::read_file;
using ufm_test::sample_model;
using ufm_test::scratch_path;
using ufm_test::trandom_model;

// Writes `u` to a file and reads it into a cleared model.
void expect_round_trip(const tuua& u, const std::string& what) {
  const std::string path = scratch_path("round.ufm");
  std::filesystem::remove(path);  // a new file: see write_file
  ASSERT_EQ(u.WriteFormalUUA(path), ERR_OK) << what;
  // The target held a full sample model before clear(), so anything that clear() leaves behind
  // shows up as a difference below.
  tuua back = sample_model();
  back.clear();
  auto r = load_path(path, std::move(back));
  ASSERT_EQ(r.code, ERR_OK) << what;
  EXPECT_TRUE(r.model == u) << what << "\n" << describe_difference(r.model, u);
  EXPECT_EQ(model_text(r.model), read_file(path)) << what;  // and writes the same bytes again
}

TEST(RoundTrip, EmptyModel) { expect_round_trip(tuua{}, "empty"); }

TEST(RoundTrip, HandMadeModel) { expect_round_trip(sample_model(), "sample"); }

TEST(RoundTrip, AwkwardTexts) {
  tuua u;
  const std::string texts[] = {"",     "\"",       "\"\"", "\"a\"", "a\"\"b", "#",      "$",
                               "$$",   "$E: 1,.",  "\n",   "\r\n",  " ",      ",=-;:.", std::string("\0", 1),
                               "\x1a", "\xff\xfe", "i",    "."};
  tid k = 1;
  for (const std::string& t : texts) {
    u.GN[k] = t;
    u.CG[{k, k}] = t;
    // Doubling the text makes quotes adjoin: for a single quote, t + t is two quotes, written as
    // six with the enclosing pair.
    u.MI.insert({{k, k}, {{k, t}, {k + 1, t + t}}});
    ++k;
  }
  // The name imitates a section line and a comment; between quotes both must read back as plain
  // text.
  u.name = "\"\n$NAME: \"\"x\"\"\n#";
  expect_round_trip(u, "awkward texts");
}

TEST(RoundTrip, ExtremeNumbers) {
  tuua u;
  u.E = {1, 2147483647};
  u.C = {{2147483647, 1}, {1, 2147483647}};
  u.WIDTH = {{2147483647, 2147483647}, {1, 1}};
  // Covers both ends of the distances: 2147483646 is the largest written as a number, while
  // kNoPath, one more, is written as "i".
  u.DELTA = {{{1, 1}, 0}, {{1, 2}, 2147483646}, {{2, 1}, kNoPath}};
  u.RO.insert({{1, 1}, {1, 1, 1}});
  expect_round_trip(u, "extreme numbers");
}

TEST(RoundTrip, RandomModels) {
  trandom_model gen(20240611);
  for (int i = 0; i < 300; ++i) {
    expect_round_trip(gen.next(), "random model " + std::to_string(i));
    // An ASSERT in the helper returns from the helper only, so the loop has to stop itself.
    if (HasFailure()) break;
  }
}

}  // namespace
