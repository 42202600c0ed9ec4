// A file read by two threads gives what one reader gives: the same result,
// listing and model, wherever the middle of the file falls, for well-formed
// and malformed files alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/section_split.h"
#include "model_testing.h"

namespace {

using ufm_test::describe_difference;
using ufm_test::load_path;
using ufm_test::model_text;
using ufm_test::sample_model;
using ufm_test::sections_except;
using ufm_test::write_file;

struct tthreshold_scope {
  explicit tthreshold_scope(std::uint64_t bytes) { set_split_threshold(bytes); }
  ~tthreshold_scope() { set_split_threshold(std::uint64_t{32} << 20); }
};

// Loads `text` by one reader and by two, with the middle of the file moved
// over the whole text by a comment in front or behind of every length up to
// its size (in steps), and compares.
void expect_same_either_way(const std::string& text, const std::string& what) {
  const std::size_t step = std::max<std::size_t>(1, text.size() / 12);
  for (std::size_t pad = 0; pad <= text.size() + step; pad += step) {
    for (bool front : {true, false}) {
      std::string comment(pad + 2, 'x');
      comment.front() = '#';
      comment.back() = '\n';
      const std::string file = write_file("split.ufm", front ? comment + text : text + "\n" + comment);
      ufm_test::tloaded one, two;
      {
        tthreshold_scope single(UINT64_MAX);
        one = load_path(file);
      }
      {
        tthreshold_scope split(1);
        two = load_path(file);
      }
      ASSERT_EQ(one.code, two.code) << what << " pad " << pad << (front ? " in front" : " behind");
      ASSERT_EQ(one.out, two.out) << what << " pad " << pad;
      ASSERT_TRUE(one.model == two.model) << what << " pad " << pad << describe_difference(one.model, two.model);
    }
  }
}

TEST(LoadSplit, TwoReadersReadWhatOneReads) {
  const std::string whole = model_text(sample_model());
  const std::string empty = sections_except();
  std::vector<std::pair<std::string, std::string>> cases = {
      {"a whole model", whole},
      {"empty sections", empty},
      // A string that holds a line that looks like a section start.
      {"a name with a key line", "$NAME: \"a\n$E: 1,.\n\"\n" + empty.substr(empty.find("$E:"))},
      // A section start inside a comment line and after one.
      {"a key line in a comment", "# x\n$E: 5,.\n#\n$E: 1,.\n" + empty},
      // Sections met twice, on both sides of any split.
      {"sections twice", whole + "\n$E: 9,.\n$RO: 1,2-1,2,.;.\n$DELTA: 1,2-i;.\n"},
      {"an unknown key", whole + "\n$XYZ: 1,2,.\n$E: 4,.\n"},
      {"an unknown key before a known one", "$XY: \"$\"\n$E: 4,.\n" + empty},
      {"a format error late", whole + "\n$E: 1,0,.\n$R: 2,.\n"},
      {"a format error early", "$E: 1,0,.\n" + whole},
      {"a key without a colon", whole + "\n$E 1,.\n"},
      {"a missing section", sections_except({"DELTA", "R"})},
      {"a truncated list", whole.substr(0, whole.find("$DELTA:") + 20)},
      {"an unterminated string at the end", whole + "\n$NAME: \"abc"},
  };
  const std::uint64_t shared_before = shared_loads();
  for (const auto& [what, text] : cases) expect_same_either_way(text, what);
  // Most of these loads took the second reader's sections.
  EXPECT_GT(shared_loads() - shared_before, cases.size() * 12);
}

TEST(LoadSplit, RandomModelsReadTheSameByTwoReaders) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    ufm_test::trandom_model gen(seed);
    const tuua u = gen.next();
    const std::string text = model_text(u);
    expect_same_either_way(text, "random model " + std::to_string(seed));
    tthreshold_scope split(1);
    ufm_test::tloaded two = load_path(write_file("random.ufm", text));
    ASSERT_EQ(two.code, ERR_OK);
    EXPECT_TRUE(two.model == u) << describe_difference(two.model, u);
  }
}

}  // namespace
