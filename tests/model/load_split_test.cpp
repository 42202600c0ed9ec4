// A file shared between readers (two, three or five threads) gives what one
// reader gives: the same result, listing, model and place of a format error,
// wherever the points where the readers start fall, for well-formed and
// malformed files alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tuning.h"
#include "model/section_split.h"
#include "model_testing.h"

namespace {

using ufm_test::describe_difference;
using ufm_test::load_path;
using ufm_test::model_text;
using ufm_test::sample_model;
using ufm_test::sections_except;
using ufm_test::write_file;

ttuning split_from(std::uint64_t bytes, unsigned parts) {
  ttuning t;
  t.shared_read_from = bytes;
  t.readers = parts;
  return t;
}

struct tthreshold_scope : ttuning_scope {
  explicit tthreshold_scope(std::uint64_t bytes, unsigned parts = 2) : ttuning_scope(split_from(bytes, parts)) {}
};

// Loads `text` by one reader and by two, three and five, with the points
// where they start moved over the whole text by a comment in front or
// behind of every length up to its size (in steps), and compares.
void expect_same_either_way(const std::string& text, const std::string& what) {
  const std::size_t step = std::max<std::size_t>(1, text.size() / 12);
  for (std::size_t pad = 0; pad <= text.size() + step; pad += step) {
    for (bool front : {true, false}) {
      std::string comment(pad + 2, 'x');
      comment.front() = '#';
      comment.back() = '\n';
      const std::string file = write_file("split.ufm", front ? comment + text : text + "\n" + comment);
      ufm_test::tloaded one;
      {
        tthreshold_scope single(UINT64_MAX);
        one = load_path(file);
      }
      for (unsigned parts : {2u, 3u, 5u}) {
        ufm_test::tloaded shared;
        {
          tthreshold_scope split(1, parts);
          shared = load_path(file);
        }
        const std::string where = what + ", " + std::to_string(parts) + " readers, pad " + std::to_string(pad) +
                                  (front ? " in front" : " behind");
        ASSERT_EQ(one.code, shared.code) << where;
        ASSERT_EQ(one.out, shared.out) << where;
        ASSERT_EQ(one.place, shared.place) << where;
        ASSERT_TRUE(one.model == shared.model) << where << describe_difference(one.model, shared.model);
      }
    }
  }
}

TEST(LoadSplit, SharedReadersReadWhatOneReads) {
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
  const std::uint64_t shared_before = shared_loads(), parts_before = shared_parts();
  for (const auto& [what, text] : cases) expect_same_either_way(text, what);
  // Most of these loads took the other readers' sections, many of them
  // from more than one other reader.
  EXPECT_GT(shared_loads() - shared_before, cases.size() * 12 * 2);
  EXPECT_GT(shared_parts() - parts_before, (shared_loads() - shared_before) * 3 / 2);
}

// RO and DELTA are most of a large model: the second reader starts at an
// entry of theirs near the middle.  Entries that fail, keys met on both
// sides, comments, a section met again and a cut-off list, wherever the
// middle falls.
TEST(LoadSplit, ReadersShareALongSection) {
  auto ro = [](int n, const std::string& extra_at_70) {
    std::string t = "$RO: ";
    for (int i = 1; i <= n; ++i) {
      if (i == n * 7 / 10) t += extra_at_70;
      t += std::to_string(i % 9 + 1) + "," + std::to_string(i) + "-" + std::to_string(i) + ",7,8,.;";
    }
    return t + ".\n";
  };
  auto delta = [](int n, const std::string& extra_at_70) {
    std::string t = "$DELTA: ";
    for (int i = 1; i <= n; ++i) {
      if (i == n * 7 / 10) t += extra_at_70;
      t += std::to_string(i) + "," + std::to_string(i % 5 + 1) + "-" +
           (i % 4 == 0 ? std::string("i") : std::to_string(i)) + ";";
    }
    return t + ".\n";
  };
  const std::string no_ro = sections_except({"RO"});
  const std::string no_delta = sections_except({"DELTA"});
  std::vector<std::pair<std::string, std::string>> cases = {
      {"a long RO", no_ro + ro(120, "")},
      {"a long DELTA", no_delta + delta(150, "")},
      {"a long RO, then DELTA", sections_except({"RO", "DELTA"}) + ro(80, "") + delta(80, "")},
      {"an RO entry that fails late", no_ro + ro(120, "3,4-1,0,.;")},
      {"a DELTA entry that fails late", no_delta + delta(150, "3,0-1;")},
      {"a DELTA value that is no number", no_delta + delta(150, "3,4-x;")},
      {"a DELTA key met on both sides", no_delta + delta(40, "") + delta(150, "1,2-77;")},
      {"RO keys met on both sides", no_ro + ro(120, "1,1-9,.;2,2-9,.;")},
      {"a comment among the entries", no_ro + ro(120, "# a comment;1,2-3,.;\n")},
      {"RO met again later", no_ro + ro(120, "") + "$RO: 5,6-5,6,.;.\n"},
      {"a cut-off RO", no_ro + ro(120, "").substr(0, 900)},
      {"a cut-off DELTA", no_delta + delta(150, "").substr(0, 1200)},
  };
  // A line break after every other entry (an entry after one is no point
  // where a reader starts): the line of a late failure is counted the same
  // by every reader.
  auto lines = [](std::string t) {
    bool odd = false;
    for (std::size_t at = 0; (at = t.find(".;", at)) != std::string::npos; at += 2) {
      if ((odd = !odd)) t.insert(at + 2, "\n");
    }
    return t;
  };
  cases.emplace_back("an RO entry that fails late, two entries a line", no_ro + lines(ro(120, "3,4-1,0,.;")));
  const std::uint64_t shared_before = shared_entry_loads(), parts_before = shared_parts();
  for (const auto& [what, text] : cases) expect_same_either_way(text, what);
  EXPECT_GT(shared_entry_loads() - shared_before, cases.size() * 4 * 3);
  EXPECT_GT(shared_parts() - parts_before, cases.size() * 4 * 3 * 2);
}

TEST(LoadSplit, RandomModelsReadTheSameBySharedReaders) {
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
