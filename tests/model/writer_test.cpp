// The writer's exact layout and its result codes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <string>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/output_limits.h"
#include "common/tuning.h"
#include "model/writer.h"
#include "model_testing.h"

namespace {

using ufm_test::describe_difference;
using ufm_test::load_path;
using ufm_test::load_text;
using ufm_test::model_text;
using ufm_test::read_file;
using ufm_test::sample_model;
using ufm_test::scratch_path;
using ufm_test::write_file;

// Two comment lines and a blank one, so three line breaks stand ahead of the first section.
const std::string kHeader = "# Ostrand's RTL formal model description file\n# Version 1.0\n\n";

TEST(Writer, EmptyModel) {
  const std::string want = kHeader +
                           "$NAME: \"\"\n\n"
                           "$E: .\n\n"
                           "$R: .\n\n"
                           "$INV: .\n\n"
                           "$ELN: .\n\n"
                           "$ELT: .\n\n"
                           "$PI: .\n\n"
                           "$PO: .\n\n"
                           "$INP: .\n\n"
                           "$OUTP: .\n\n"
                           "$GN: .\n\n"
                           "$WIDTH: .\n\n"
                           "$PSI: .\n\n"
                           "$CI: .\n\n"
                           "$P: .\n\n"
                           "$V: .\n\n"
                           "$MI: .\n\n"
                           "$C: .\n\n"
                           "$M: .\n\n"
                           "$I: .\n\n"
                           "$II: .\n\n"
                           "$EG: .\n\n"
                           "$PG: .\n\n"
                           "$CG: .\n\n"
                           "$RO: .\n\n"
                           "$DELTA: .\n\n"
                           "$TDR: .\n\n"
                           "$TRV: .\n\n"
                           "$TIR: .\n\n"
                           "$TOR: .\n\n"
                           "$SCAN: .\n\n";
  const std::string got = model_text(tuua{});
  EXPECT_EQ(got, want);
  // Three line breaks from the header plus two for each of the 31 sections: 3 + 31 * 2 = 65.
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 65);
}

TEST(Writer, PopulatedModel) {
  tuua u;
  u.name = "ALU \"x\" 1";
  // The sets and maps are filled out of order on purpose; the expected text has them ascending,
  // here 1,2,10.
  u.E = {10, 1, 2};
  u.R = {2};
  u.ELN = {{1, "add"}, {2, "reg"}, {10, "n#$"}};
  u.ELT = {{2, "DFF"}, {1, "ADD"}};
  u.PI = {101, 100};
  u.PO = {102};
  u.INP = {6, 3, 4};
  u.OUTP = {5, 7};
  u.GN = {{100, "in;0"}, {3, "A"}, {5, "Y"}};
  u.WIDTH = {{3, 8}, {5, 1}, {100, 16}};
  u.PSI = {{2, {8, 7, 6}}, {1, {3, 4, 5}}, {10, {}}};
  u.CI = {8};
  u.P = {3, 4, 5, 6, 7, 8};
  u.V = {{5, {6, 5}}, {3, {100, 3}}};
  // The key 6,7 goes in twice, around 3,5. Both entries must survive and keep their insertion
  // order, so the one with an empty set comes last, although 3,5 moves ahead of them. Inside an
  // entry the pairs are sorted, so 4 precedes 8.
  u.MI.insert({{6, 7}, {{8, "==^"}}});
  u.MI.insert({{3, 5}, {{8, "a"}, {4, "b\"c"}}});
  u.MI.insert({{6, 7}, {}});
  u.C = {{100, 3}, {7, 102}, {5, 6}, {7, 7}};
  u.M = {{6, 7}, {4, 5}, {3, 5}};
  u.I = {{3, 5}};
  u.II = {{4, 5}};
  u.PG = {{1, "pg"}};
  u.CG = {{{1, 2}, "cg"}, {{1, 1}, ""}};
  u.RO.insert({{5, 7}, {5, 6, 7}});
  // Two paths with the same key, the longer one inserted first: the writer must neither merge them
  // nor put the shorter one first.
  u.RO.insert({{3, 7}, {3, 5, 6, 7}});
  u.RO.insert({{3, 7}, {3, 7}});
  u.DELTA = {{{5, 5}, 0}, {{3, 7}, 2}, {{5, 3}, kNoPath}, {{3, 5}, 1}};
  u.TDR = {{3, {2}}};
  u.TRV = {{7, {2}}, {5, {}}};
  u.TIR = {{2, {2}}};
  u.SCAN = {2};

  const std::string want = kHeader +
                           "$NAME: \"ALU \"\"x\"\" 1\"\n\n"
                           "$E: 1,2,10,.\n\n"
                           "$R: 2,.\n\n"
                           "$INV: .\n\n"
                           "$ELN: 1-\"add\";2-\"reg\";10-\"n#$\";.\n\n"
                           "$ELT: 1-\"ADD\";2-\"DFF\";.\n\n"
                           "$PI: 100,101,.\n\n"
                           "$PO: 102,.\n\n"
                           "$INP: 3,4,6,.\n\n"
                           "$OUTP: 5,7,.\n\n"
                           "$GN: 3-\"A\";5-\"Y\";100-\"in;0\";.\n\n"
                           "$WIDTH: 3-8;5-1;100-16;.\n\n"
                           "$PSI: 1-3,4,5,.;2-6,7,8,.;10-.;.\n\n"
                           "$CI: 8,.\n\n"
                           "$P: 3,4,5,6,7,8,.\n\n"
                           "$V: 3-3,100,.;5-5,6,.;.\n\n"
                           "$MI: 3,5-4=\"b\"\"c\",8=\"a\",.;6,7-8=\"==^\",.;6,7-.;.\n\n"
                           "$C: 5,6;7,7;7,102;100,3;.\n\n"
                           "$M: 3,5;4,5;6,7;.\n\n"
                           "$I: 3,5;.\n\n"
                           "$II: 4,5;.\n\n"
                           "$EG: .\n\n"
                           "$PG: 1-\"pg\";.\n\n"
                           "$CG: 1,1-\"\";1,2-\"cg\";.\n\n"
                           "$RO: 3,7-3,5,6,7,.;3,7-3,7,.;5,7-5,6,7,.;.\n\n"
                           "$DELTA: 3,5-1;3,7-2;5,3-i;5,5-0;.\n\n"
                           "$TDR: 3-2,.;.\n\n"
                           "$TRV: 5-.;7-2,.;.\n\n"
                           "$TIR: 2-2,.;.\n\n"
                           "$TOR: .\n\n"
                           "$SCAN: 2,.\n\n";
  EXPECT_EQ(model_text(u), want);

  // The file holds the same bytes, and they read back to the same model.
  const std::string path = scratch_path("populated.ufm");
  ASSERT_EQ(u.WriteFormalUUA(path), ERR_OK);
  EXPECT_EQ(read_file(path), want);
  auto r = load_path(path);
  EXPECT_EQ(r.code, ERR_OK);
  EXPECT_TRUE(r.model == u) << describe_difference(r.model, u);
}

TEST(Writer, FormatStr) {
  struct tcase {
    std::string in, out;
  };
  // The last case passes explicit lengths because a plain literal would end at its zero byte; its
  // output is 5 bytes, the 3 of the input and two quotes.
  const tcase cases[] = {
      {"", "\"\""},
      {"D", "\"D\""},
      {"a\"b", "\"a\"\"b\""},
      {"\"", "\"\"\"\""},
      {"\"\"", "\"\"\"\"\"\""},
      {"a\nb\r\t#$,=-;:. ", "\"a\nb\r\t#$,=-;:. \""},
      {std::string("\0\x1a\xff", 3), std::string("\"\0\x1a\xff\"", 5)},
  };
  for (const tcase& c : cases) {
    EXPECT_EQ(tufm_writer::format_str(c.in), c.out) << c.in;
    tuua u;
    u.name = c.in;
    u.GN[1] = c.in;
    std::string text = model_text(u);
    // The pattern runs on into the next section's name, so a quote too many or too few at the end
    // of the text cannot go unnoticed.
    EXPECT_NE(text.find("\n$NAME: " + c.out + "\n\n$E: "), std::string::npos) << c.in;
    EXPECT_NE(text.find("\n$GN: 1-" + c.out + ";.\n\n$WIDTH: "), std::string::npos) << c.in;
  }
}

TEST(Writer, NameWithLineBreakSpreadsOverLines) {
  tuua u;
  u.name = "a\nb";
  const std::string text = model_text(u);
  // The 20 characters after the header are 12 for the name line with its inner break, 2 line
  // breaks, 5 for "$E: ." and 1 more break.
  EXPECT_EQ(text.substr(0, kHeader.size() + 20), kHeader + "$NAME: \"a\nb\"\n\n$E: .\n");
  // One more than the 65 of the empty model: the break inside the name is written as it is, not
  // escaped.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 66);
}

TEST(Writer, DistancesAndNumbers) {
  tuua u;
  // kNoPath - 1 is the neighbour of the special value and must still come out as digits,
  // 2147483646.
  u.DELTA = {{{1, 2}, kNoPath}, {{1, 3}, 0}, {{1, 4}, kNoPath - 1}, {{2, 1}, 1}};
  u.WIDTH = {{1, kNoPath}};
  const std::string text = model_text(u);
  EXPECT_NE(text.find("\n$DELTA: 1,2-i;1,3-0;1,4-2147483646;2,1-1;.\n"), std::string::npos);
  EXPECT_NE(text.find("\n$WIDTH: 1-2147483647;.\n"), std::string::npos);  // only distances have "i"
  auto r = load_text(text);
  EXPECT_EQ(r.code, ERR_OK);
  EXPECT_EQ(r.model.DELTA.at({1, 2}), kNoPath);
  EXPECT_EQ(r.model.DELTA.at({1, 3}), 0);
  EXPECT_TRUE(r.model == u);
}

TEST(Writer, ValuesAreNotChecked) {
  // Identifiers of 0 or less, widths of 0 or less and negative distances are
  // written as they are; such a file does not read back.
  struct tcase {
    // Puts the bad values into an empty model, so that the section under test is the only one that
    // can make the reading fail.
    std::function<void(tuua&)> set;
    std::string line;
  };
  // clang-format off
  const tcase cases[] = {
      {[](tuua& u) { u.E = {-5, 0, 3}; }, "\n$E: -5,0,3,.\n"},
      {[](tuua& u) { u.WIDTH = {{1, 0}, {2, -8}}; }, "\n$WIDTH: 1-0;2--8;.\n"},
      {[](tuua& u) { u.DELTA = {{{1, 2}, -1}}; }, "\n$DELTA: 1,2--1;.\n"},
      {[](tuua& u) { u.C = {{-2147483647 - 1, 1}}; }, "\n$C: -2147483648,1;.\n"},
      {[](tuua& u) { u.RO.insert({{1, 2}, {1, 0, 2}}); }, "\n$RO: 1,2-1,0,2,.;.\n"},
  };
  // clang-format on
  for (const tcase& c : cases) {
    tuua u;
    c.set(u);
    const std::string text = model_text(u);
    EXPECT_NE(text.find(c.line), std::string::npos) << c.line;
    // The reader refuses an identifier or width of 0, and a minus sign is a separator that cannot
    // start a number: in "2--8" the first "-" ends the key and the second stands where the width
    // should begin.
    EXPECT_EQ(load_text(text).code, ERR_FORMAT) << c.line;
  }
}

// Keys are sorted but entries of one key are not: 1,3 is inserted last and written first, while
// "b" stays ahead of "a" under 2,3.
TEST(Writer, MultimapEntriesInInsertionOrder) {
  tuua u;
  u.RO.insert({{1, 4}, {1, 2, 3, 4}});
  u.RO.insert({{1, 4}, {1, 4}});
  u.RO.insert({{1, 3}, {1, 3}});
  u.MI.insert({{2, 3}, {{9, "b"}}});
  u.MI.insert({{2, 3}, {{9, "a"}}});
  const std::string text = model_text(u);
  EXPECT_NE(text.find("\n$RO: 1,3-1,3,.;1,4-1,2,3,4,.;1,4-1,4,.;.\n"), std::string::npos);
  EXPECT_NE(text.find("\n$MI: 2,3-9=\"b\",.;2,3-9=\"a\",.;.\n"), std::string::npos);
  auto r = load_text(text);
  EXPECT_EQ(r.code, ERR_OK);
  EXPECT_TRUE(r.model == u) << describe_difference(r.model, u);
}

TEST(Writer, EmptySetEntries) {
  tuua u;
  // A key with an empty set differs from a missing key. It is written as "5-.;", where the first
  // full stop closes the inner set, and the key must still be there after reading.
  u.PSI = {{5, {}}};
  u.TOR = {{1, {}}, {2, {3}}};
  u.RO.insert({{1, 2}, {}});
  u.MI.insert({{1, 2}, {}});
  const std::string text = model_text(u);
  EXPECT_NE(text.find("\n$PSI: 5-.;.\n"), std::string::npos);
  EXPECT_NE(text.find("\n$TOR: 1-.;2-3,.;.\n"), std::string::npos);
  EXPECT_NE(text.find("\n$RO: 1,2-.;.\n"), std::string::npos);
  EXPECT_NE(text.find("\n$MI: 1,2-.;.\n"), std::string::npos);
  auto r = load_text(text);
  EXPECT_EQ(r.code, ERR_OK);
  EXPECT_TRUE(r.model == u) << describe_difference(r.model, u);
}

TEST(Writer, WritingTwiceGivesTheSameBytes) {
  const tuua u = sample_model();
  const std::string a = scratch_path("twice_a.ufm"), b = scratch_path("twice_b.ufm");
  ASSERT_EQ(u.WriteFormalUUA(a), ERR_OK);
  ASSERT_EQ(u.WriteFormalUUA(b), ERR_OK);
  EXPECT_EQ(read_file(a), read_file(b));
  EXPECT_EQ(read_file(a), model_text(u));
  EXPECT_EQ(model_text(u), model_text(u));
}

// The numbers as to_chars writes them: every number of the table of small
// ones and past its end, around every power of ten and the ends of the
// ranges.
TEST(Writer, NumbersAsToChars) {
  std::vector<long long> values = {
      0,         1, -1, 4294967295LL, 4294967296LL, -2147483648LL, 9223372036854775807LL, -9223372036854775807LL - 1,
      2147483647};
  // Powers of ten are where the digit count changes, as in 999, 1000 and 1001; a wrong length
  // would show there.
  for (long long p = 1; p <= 1000000000000LL; p *= 10) {
    for (long long d : {-1LL, 0LL, 1LL}) values.push_back(p + d);
  }
  // Steps evenly through the unsigned 32-bit range: the last product, 99999 * 42949 = 4294857051,
  // is still just below 4294967296.
  for (unsigned i = 0; i < 100000; ++i) values.push_back(static_cast<long long>(i) * 42949 % 4294967296LL);
  for (long long v = 0; v < 70000; ++v) values.push_back(v);
  for (long long v : values) {
    char got[32], want[32];
    // num returns the position after the last character and the test relies on no terminating
    // zero, so the strings are built from pointer pairs. The longest value here takes 20
    // characters, sign included, which 32 bytes hold.
    char* g = tsink::num(got, v);
    char* w = std::to_chars(want, want + sizeof want, v).ptr;
    ASSERT_EQ(std::string(got, g), std::string(want, w)) << v;
  }
}

// Long lists are written by several threads in blocks: every entry in its
// place, equal keys of RO in insertion order, for lengths around the block
// sizes and for one to six threads.
TEST(Writer, LongListsInOrder) {
  for (auto [n, writers] : {std::pair{(1 << 18) - 1, 0u},
                            {1 << 18, 1u},
                            {1 << 18, 2u},
                            {1 << 18, 3u},
                            {(1 << 18) + (1 << 14) * 3 + 5, 6u},
                            {(1 << 18) + (1 << 14) * 30 + 5, 4u}}) {
    ttuning t;
    t.list_writers = writers;
    // The scope object has to be alive when model_text runs below, so it is declared in the loop
    // body, anew for each case.
    const ttuning_scope scope(t);
    tuua u;
    std::string ro = "$RO: ", delta = "$DELTA: ";
    for (int i = 0; i < n; ++i) {
      // The keys rise with i, from 1,1 to 1,7 and then 2,1, so the hint at the end is right for
      // each insertion.
      const tid a = i / 7 + 1, b = i % 7 + 1;
      // Every eleventh entry has no path, which mixes "i" with numbers: the list begins
      // "1,1-i;1,2-1;1,3-2;".
      const std::int32_t d = i % 11 == 0 ? kNoPath : i;
      u.DELTA.emplace_hint(u.DELTA.end(), tpair{a, b}, d);
      delta += std::to_string(a) + "," + std::to_string(b) + "-" + (d == kNoPath ? "i" : std::to_string(d)) + ";";
      const tid k = i / 3 + 1;  // three paths per key
      // The second member, i + 1, tells the three paths of a key apart, so a swap among them
      // changes the text. As 1 << 14 is not a multiple of three, a cut after that many entries
      // falls between paths of the same key.
      u.RO.emplace_hint(u.RO.end(), tpair{k, k}, tsequence{k, i + 1});
      ro += std::to_string(k) + "," + std::to_string(k) + "-" + std::to_string(k) + "," + std::to_string(i + 1) + ",.;";
    }
    const std::string text = model_text(u);
    // The whole list is searched for as one string, up to its closing full stop, so a lost,
    // doubled or misplaced entry makes the search fail.
    EXPECT_NE(text.find(ro + ".\n"), std::string::npos) << n << " by " << writers;
    EXPECT_NE(text.find(delta + ".\n"), std::string::npos) << n << " by " << writers;
  }
}

// Long lists with erased entries in their base, and with entries that came
// out of order: each written in the order of the relation.
TEST(Writer, LongListsWithErasedAndLateEntries) {
  const int n = (1 << 18) + (1 << 14) * 2 + 9;
  for (bool late : {false, true}) {
    tuua u;
    // An ordered map kept in step with the relation; it supplies the expected order without
    // relying on the container under test.
    std::map<tpair, std::int32_t> want;
    for (int i = 0; i < n; ++i) {
      // The first component starts at 2, which leaves the key 1,1 free for the late entry.
      const tpair k{i / 5 + 2, i % 5 + 1};
      u.DELTA.emplace_hint(u.DELTA.end(), k, i);
      want[k] = i;
    }
    // Erases every third entry, the very first included, so the list without a late entry begins
    // "2,2-1;2,3-2;2,5-4;".
    for (int i = 0; i < n; i += 3) {
      const tpair k{i / 5 + 2, i % 5 + 1};
      u.DELTA.erase(u.DELTA.find(k));
      want.erase(k);
    }
    if (late) {
      // Inserted last but smallest of all the keys, so it must be written first, as "1,1-7;".
      u.DELTA.insert({tpair{1, 1}, 7});
      want[tpair{1, 1}] = 7;
    }
    std::string delta = "$DELTA: ";
    for (const auto& [k, d] : want)
      delta += std::to_string(k.f) + "," + std::to_string(k.s) + "-" + std::to_string(d) + ";";
    EXPECT_NE(model_text(u).find(delta + ".\n"), std::string::npos) << late;
  }
}

TEST(Writer, ReplacesAnExistingFile) {
  // The old content is far longer than an empty model's text, so a tail left over from it would
  // show in the comparison.
  const std::string path = write_file("existing.ufm", std::string(100000, 'x'));
  ASSERT_EQ(tuua{}.WriteFormalUUA(path), ERR_OK);
  EXPECT_EQ(read_file(path), model_text(tuua{}));
}

TEST(Writer, LargeModelThroughTheFile) {
  // More than the writer's and the reader's buffers hold at once.
  tuua u;
  for (tid i = 1; i <= 200000; ++i) {
    u.E.insert(i * 7);
    // Texts of 0 to 12 letters, each followed by a quote that has to be doubled. For i = 13 there
    // are no letters, and the lone quote is written as four.
    u.GN[i] = std::string(static_cast<std::size_t>(i % 13), static_cast<char>('a' + i % 26)) + "\"";
  }
  // A single string of 3 MiB, next to the many short ones above.
  u.name = std::string(3u << 20, 'n');
  const std::string path = scratch_path("large.ufm");
  ASSERT_EQ(u.WriteFormalUUA(path), ERR_OK);
  EXPECT_EQ(read_file(path), model_text(u));
  auto r = load_path(path);
  EXPECT_EQ(r.code, ERR_OK);
  EXPECT_TRUE(r.model == u);
}

TEST(Writer, ResultCodes) {
  const tuua u = sample_model();
  std::string dir = scratch_path("out_dir");
  ::mkdir(dir.c_str(), 0755);
  // Three paths that cannot be created as a file: one in a missing directory, one that is itself a
  // directory, and an empty one.
  for (const std::string& p : {scratch_path("no_such_dir/x.ufm"), dir, std::string()}) {
    EXPECT_EQ(u.WriteFormalUUA(p), ERR_CREATE) << p;
  }
  // The writer must report the missing directory, not make it.
  EXPECT_FALSE(std::filesystem::exists(scratch_path("no_such_dir")));
  // This device can be opened but refuses data as if the disk were full, so the result is
  // ERR_WRITE and not ERR_CREATE.
  EXPECT_EQ(u.WriteFormalUUA("/dev/full"), ERR_WRITE);
  EXPECT_EQ(tuua{}.WriteFormalUUA("/dev/full"), ERR_WRITE);  // even the smallest model
  EXPECT_EQ(u.WriteFormalUUA("/dev/null"), ERR_OK);
}

}  // namespace

// A write that fails part way leaves the file it was to replace as it was,
// and no partial file behind; a successful one keeps the old file's mode.
TEST(Writer, FailedWriteKeepsTheOldFile) {
  const std::string dir = scratch_path("atomic");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/unit.ufm";
  const std::string old(5000, 'o');
  { std::ofstream(path) << old; }
  ::chmod(path.c_str(), 0640);
  tuua big;
  // The identifiers take 488895 digits and 100000 commas, about 589 KB, so the limit of 65536
  // bytes is hit well inside this list.
  for (tid i = 1; i <= 100000; ++i) big.E.insert(i);

  // Files may grow to 64 KiB only: the write fails with EFBIG.
  terr failed = ufm_test::with_file_size_limit(64 << 10, [&] { return big.WriteFormalUUA(path); });

  EXPECT_EQ(failed, ERR_WRITE);
  EXPECT_EQ(read_file(path), old);
  // The directory listing would reveal a temporary file that the failed write had left next to the
  // target.
  EXPECT_EQ(ufm_test::files_in(dir), std::vector<std::string>{"unit.ufm"});

  // The same model and path succeed without the limit, so the failure above came from the limit
  // alone.
  ASSERT_EQ(big.WriteFormalUUA(path), ERR_OK);
  EXPECT_EQ(read_file(path), model_text(big));
  EXPECT_EQ(ufm_test::files_in(dir), std::vector<std::string>{"unit.ufm"});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode; 0640 was set on the old file before either
  // write.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}
