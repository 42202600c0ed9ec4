// The value readers, one table of texts per value type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/reader.h"
#include "model/scanner.h"

namespace {

template <class T>
struct tcase {
  std::string in;
  bool ok;
  T value;                // what the target holds afterwards, read or not
  std::string rest = "";  // what is left unread
};

// Runs every case through one reader; the target starts with stale content,
// which each reader must drop first.  Each case runs a second time followed
// by blanks, which change neither the result nor the value but give the
// reader plenty of buffered input after every entry.
template <class T>
void run(const std::vector<tcase<T>>& cases, bool (tufm_reader::*reader)(T&), const T& stale) {
  for (const tcase<T>& c : cases) {
    for (const std::string& in : {c.in, c.in + std::string(100, ' ')}) {
      tscanner sc;
      sc.open_memory(in.data(), in.size());
      tufm_reader rd(sc);
      T value = stale;
      EXPECT_EQ((rd.*reader)(value), c.ok) << "input: " << in;
      EXPECT_TRUE(value == c.value) << "input: " << in;
      if (in.size() == c.in.size()) {
        std::string rest;
        for (int ch; (ch = sc.get()) != tscanner::kEnd;) rest += static_cast<char>(ch);
        EXPECT_EQ(rest, c.rest) << "input: " << in;
      }
    }
  }
}

TEST(ValueReaders, Elset) {
  run<telset>(
      {
          {".", true, {}},
          {"3,7,12,.", true, {3, 7, 12}},
          {"12,3,7,3,12,.", true, {3, 7, 12}},  // a repeated member is stored once
          {" 1 ,\n 2\t, # comment\n . ", true, {1, 2}, " "},
          {"1,2.", true, {1}},  // no comma after 2: the entry is dropped, the list closes
          {"1,0,.", false, {1}, "."},
          {"1,+2,.", true, {1, 2}},
          {"1,2x,.", true, {1, 2}},
          {"0001,.", true, {1}},
          {"1,2147483647,.", true, {1, 2147483647}},
          // a number out of the 32-bit range reads like a token that is no number
          {"1,2147483648,.", false, {1}, "."},
          {"1,4294967297,.", false, {1}, "."},
          {"1,99999999999999999999999,.", false, {1}, "."},
          {"1,2147483648.", true, {1}},
          {"1,-2,.", false, {1}, "2,."},
          {"1,,.", false, {1}, "."},
          {"+,.", false, {}, "."},
          {"+ 1,.", false, {}, "."},
          {"x,.", false, {}, "."},
          {"1;.", false, {}, "."},
          {"1 # a note\n,.", true, {1}},  // the comment is part of the number's token
          {"1 # a, b\n,.", false, {1}, "."},
          {"5,2,", false, {2, 5}},  // no closing full stop
          {"5,2", false, {5}},
          {"", false, {}},
          {"..", true, {}, "."},
          {"1,\x1a,.", false, {1}, ",."},
          {"1,2\x1a,.", true, {1, 2}},
      },
      &tufm_reader::get_elset, telset{99});
}

TEST(ValueReaders, Sequence) {
  run<tsequence>(
      {
          {".", true, {}},
          {"4,9,9,2,.", true, {4, 9, 9, 2}},  // order and repetitions kept
          {"9,1,.", true, {9, 1}},
          {"4,9.", true, {4}},
          {"4,0,.", false, {4}, "."},
      },
      &tufm_reader::get_sequence, tsequence{99});
}

TEST(ValueReaders, Gnames) {
  run<tgnames>(
      {
          {".", true, {}},
          {"5-\"D\";6-\"Q\";.", true, {{5, "D"}, {6, "Q"}}},
          {"6-\"Q\";5-\"D\";.", true, {{5, "D"}, {6, "Q"}}},
          {"5-\"a\";5-\"b\";.", true, {{5, "a"}}},  // the first entry of a key wins
          {"5-\"\";.", true, {{5, ""}}},
          {"5-\"a\"\"b\";.", true, {{5, "a\"b"}}},
          {"5 - # c\n \"x;y.\" ;\n.", true, {{5, "x;y."}}},
          {"5-\"D\";6-\"Q\".", true, {{5, "D"}}},
          {"5-D;.", false, {}, "."},
          {"0-\"x\";.", false, {}, "\"x\";."},
          {"5,\"x\";.", false, {}, "\"x\";."},
          {"5-\"x;.", false, {}},
          {"5-\"x\"", false, {}},
          {"5-\"x\";", false, {{5, "x"}}},
      },
      &tufm_reader::get_gnames, tgnames{{99, "stale"}});
}

TEST(ValueReaders, Pairstrmap) {
  run<tpairstrmap>(
      {
          {".", true, {}},
          {"5,6-\"Q\";.", true, {{{5, 6}, "Q"}}},
          {"5,6-\"a\";5,6-\"b\";5,7-\"c\";.", true, {{{5, 6}, "a"}, {{5, 7}, "c"}}},
          {"5,6-\"a\";1,2-\"b\".", true, {{{5, 6}, "a"}}},
          {"5-\"Q\";.", false, {}, "\"Q\";."},
          {"5,0-\"Q\";.", false, {}, "\"Q\";."},
      },
      &tufm_reader::get_pairstrmap, tpairstrmap{{{9, 9}, "stale"}});
}

TEST(ValueReaders, Idsetmap) {
  run<tidsetmap>(
      {
          {".", true, {}},
          {"5-1,2,.;6-.;.", true, {{5, {1, 2}}, {6, {}}}},
          {"5-1,2,.;5-3,.;.", true, {{5, {1, 2}}}},
          {"5-1,2,.;6-..", true, {{5, {1, 2}}}},  // the entry of 6 lacks its semicolon
          {"5-.", false, {}},
          {"5-1,2,;.", true, {}},
          // The inner set fails at its comma and the list then closes at the
          // full stop that follows: the whole value counts as read.
          {"5-1,0,.;.", true, {}, ";."},
          {"5-1,2;.", true, {}},
      },
      &tufm_reader::get_idsetmap, tidsetmap{{99, {1}}});
}

TEST(ValueReaders, Pairset) {
  run<tpairset>(
      {
          {".", true, {}},
          {"1,2;3,4;.", true, {{1, 2}, {3, 4}}},
          {"3,4;1,2;3,4;.", true, {{1, 2}, {3, 4}}},
          {"7,7;.", true, {{7, 7}}},
          {"1,2;3,4.", true, {{1, 2}}},
          {"1;.", false, {}, "."},
          {"1,2,.", false, {}, "."},
          {"1,2;3,0;.", false, {{1, 2}}, "."},
      },
      &tufm_reader::get_pairset, tpairset{{9, 9}});
}

TEST(ValueReaders, Ro) {
  auto ro = [](const std::vector<std::pair<tpair, tsequence>>& v) {
    tro r;
    for (auto& e : v) r.insert(e);
    return r;
  };
  run<tro>(
      {
          {".", true, {}},
          {"1,4-1,2,4,.;.", true, ro({{{1, 4}, {1, 2, 4}}})},
          // every entry kept, equal keys in file order
          {"1,4-1,4,.;1,2-1,2,.;1,4-1,3,4,.;1,4-1,4,.;.", true,
           ro({{{1, 2}, {1, 2}}, {{1, 4}, {1, 4}}, {{1, 4}, {1, 3, 4}}, {{1, 4}, {1, 4}}})},
          {"1,2-.;.", true, ro({{{1, 2}, {}}})},
          {"1,2-1,2,.;1,3-1,3,..", true, ro({{{1, 2}, {1, 2}}})},
          {"1,2-1,2;.", true, {}},
          {"1,2-1,2,.,.", false, {}, "."},
      },
      &tufm_reader::get_ro, ro({{{9, 9}, {9}}}));
}

TEST(ValueReaders, Delta) {
  run<tdelta>(
      {
          {".", true, {}},
          {"1,2-0;1,3-i;.", true, {{{1, 2}, 0}, {{1, 3}, 2147483647}}},
          {"1,2-+7;1,3-5x;1,4-2147483647;.", true, {{{1, 2}, 7}, {{1, 3}, 5}, {{1, 4}, 2147483647}}},
          {"1,2-3;1,2-4;.", true, {{{1, 2}, 3}}},
          {"1,2-0;1,3-i.", true, {{{1, 2}, 0}}},
          {"1,2-0;1,3-x.", true, {{{1, 2}, 0}}},  // no semicolon: dropped before the distance is looked at
          // A distance that is neither "i" nor a number stops the reader at
          // once, before the closing character.
          {"1,2-i ;.", false, {}, "."},
          {"1,2-I;.", false, {}, "."},
          {"1,2-ii;.", false, {}, "."},
          {"1,2- i;.", true, {{{1, 2}, 2147483647}}},  // white space before a token is skipped
          {"1,2-x;1,3-1;.", false, {}, "1,3-1;."},
          {"1,2-0;1,3-2147483648;.", false, {{{1, 2}, 0}}, "."},
          {"1,2-;.", false, {}, "."},
          {"1,2-i", false, {}},
          {"1,2-i;", false, {{{1, 2}, 2147483647}}},
          {"0,2-1;.", false, {}, "2-1;."},
      },
      &tufm_reader::get_delta, tdelta{{{9, 9}, 9}});
}

TEST(ValueReaders, Miel) {
  run<tmiel>(
      {
          {".", true, {}},
          {"7=\"==^\",.", true, {{7, "==^"}}},
          {"7=\"b\",7=\"a\",3=\"z\",7=\"a\",.", true, {{3, "z"}, {7, "a"}, {7, "b"}}},
          {"7=\"a\".", true, {}},
          {"7=a,.", false, {}, "."},
          {"7-\"a\",.", false, {}, "\"a\",."},
      },
      &tufm_reader::get_miel, tmiel{{9, "stale"}});
}

TEST(ValueReaders, Mi) {
  auto mi = [](const std::vector<std::pair<tpair, tmiel>>& v) {
    tmi r;
    for (auto& e : v) r.insert(e);
    return r;
  };
  run<tmi>(
      {
          {".", true, {}},
          {"5,6-7=\"==^\",.;.", true, mi({{{5, 6}, {{7, "==^"}}}})},
          {"5,6-7=\"a\",.;5,6-.;1,1-.;5,6-8=\"\",7=\"b\",.;.", true,
           mi({{{1, 1}, {}}, {{5, 6}, {{7, "a"}}}, {{5, 6}, {}}, {{5, 6}, {{7, "b"}, {8, ""}}}})},
          {"5,6-7=\"a\",.;5,7-.", false, mi({{{5, 6}, {{7, "a"}}}})},
      },
      &tufm_reader::get_mi, mi({{{9, 9}, {}}}));
}

TEST(ValueReaders, Width) {
  run<tidintmap>(
      {
          {".", true, {}},
          {"1-8;2-1;.", true, {{1, 8}, {2, 1}}},
          {"1-8;1-9;.", true, {{1, 8}}},
          {"1-2147483647;.", true, {{1, 2147483647}}},
          {"1-8;2-1.", true, {{1, 8}}},
          {"1-0;.", false, {}, "."},
          {"1-8;2-0;.", false, {{1, 8}}, "."},
          {"1-2147483648;.", false, {}, "."},
          {"1-i;.", false, {}, "."},
      },
      &tufm_reader::get_width, tidintmap{{9, 9}});
}

}  // namespace
