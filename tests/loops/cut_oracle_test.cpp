// The indexed cutting against the plain walks of cut_literal.h, on random
// models: same transcript, same model, same order of every container.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "loops/cut_literal.h"
#include "loops/cut_models.h"
#include "loops/cutting.h"
#include "model/writer.h"

namespace {

using namespace cutfx;

// Where two texts first differ, with some text around it: models with
// thousands of paths are too long to show whole.
std::string first_difference(const std::string& a, const std::string& b) {
  const auto at = static_cast<std::size_t>(
      std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())), b.begin()).first -
      a.begin());
  const std::size_t from = at < 80 ? 0 : at - 80;
  return "at " + std::to_string(at) + ": \"" + a.substr(from, 160) + "\" against \"" + b.substr(from, 160) + "\"";
}

void compare(unsigned seed, tshape shape) {
  tuua fast, slow;
  tro list;
  random_model(seed, shape, fast, list);
  slow = fast;
  const tro before = list;

  std::string got = cut(fast, list, seeded(seed));
  std::ostringstream want;
  literal::cut_loops(slow, list, seeded(seed), want);

  ASSERT_TRUE(got == want.str()) << "seed " << seed << ", transcript " << first_difference(got, want.str());
  const std::string model = text(fast), oracle = text(slow);
  ASSERT_TRUE(model == oracle) << "seed " << seed << ", model " << first_difference(model, oracle);
  ASSERT_TRUE(fast == slow) << "seed " << seed;
  ASSERT_TRUE(list == before) << "the cut list is not changed";
}

TEST(CutOracle, SameAsPlainWalksOnModelsWithFaults) {
  for (unsigned seed = 1; seed <= 3000; ++seed) compare(seed, {.readable = false});
}

TEST(CutOracle, SameAsPlainWalksOnReadableModels) {
  for (unsigned seed = 1; seed <= 1000; ++seed) compare(seed, {.readable = true});
}

// Busy ports: thousands of paths copied at one cut, later cuts copying the
// copies again and changing the paths they share.
TEST(CutOracle, SameAsPlainWalksWhereManyPathsAreCopied) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    compare(seed, {.readable = seed % 2 == 0, .ports = 5, .paths = 12000, .loops = 4});
  }
}

// The model written straight from the cutting (its paths never put back)
// is the model written after putting them back.
TEST(CutOracle, PathsWrittenFromTheCuttingAsFromTheModel) {
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    tuua u;
    tro list;
    random_model(seed, {.readable = seed % 2 == 0}, u, list);
    std::ostringstream out;
    tcutting cuts = cut_loops_pending(u, list, seeded(seed), out);
    std::ostringstream direct;
    {
      tsink sink(direct);
      tufm_writer(sink).print_uua(u, cuts.paths());
    }
    cuts.finish();
    ASSERT_EQ(direct.str(), text(u)) << "seed " << seed;
  }
}

// The random models do cut: most entries pass, and some meet the faults.
TEST(CutOracle, RandomModelsReachEveryOutcome) {
  int made = 0, broken = 0, exhausted = 0, shortloops = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    tuua u;
    tro list;
    random_model(seed, {}, u, list);
    std::string t = cut(u, list, seeded(seed));
    for (std::size_t at = 0; (at = t.find("\nR", at)) != std::string::npos; ++at) {
      std::string line = t.substr(at + 1, t.find('\n', at + 1) - at - 1);
      if (line.find("RO/DELTA(),") != std::string::npos) ++made;
      if (line.find(") connection error") != std::string::npos) ++broken;
      if (line.find("-connection error") != std::string::npos) ++shortloops;
      if (line.find("identifiers exhausted") != std::string::npos) ++exhausted;
    }
  }
  EXPECT_GT(made, 3000);
  EXPECT_GT(broken, 300);
  EXPECT_GT(shortloops, 30);
  EXPECT_GT(exhausted, 10);
}

}  // namespace
