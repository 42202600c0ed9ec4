// The rows and trees that the processes of a shared search send each other:
// what is packed is unpacked unchanged, and bytes cut short or claiming more
// than they hold are refused with an error, never read past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "shard/row_messages.h"

namespace {

tshard_row sample_row() {
  tshard_row r;
  r.source = 41;
  r.paths = 1234567890123;
  r.cells = {0, 1, 0x3fffffffu, 0x40000002u, 0x80000003u};
  r.edge_free = {3, 17, 99};
  r.counts = {{3, 2}, {17, 9}};
  return r;
}

TEST(RowMessages, RowsAndTreesComeBackUnchanged) {
  const tshard_row r = sample_row();
  const tshard_row back = unpack_row(pack_row(r));
  EXPECT_EQ(back.source, r.source);
  EXPECT_EQ(back.paths, r.paths);
  EXPECT_EQ(back.cells, r.cells);
  EXPECT_EQ(back.edge_free, r.edge_free);
  EXPECT_EQ(back.counts, r.counts);

  const std::vector<tro::tnode> tree{{tro::kNone, 0}, {0, 5}, {1, 7}, {2, 9}};
  const std::vector<tro::tnode> tree_back = unpack_tree(pack_tree(tree));
  ASSERT_EQ(tree_back.size(), tree.size());
  for (std::size_t i = 0; i < tree.size(); ++i) {
    EXPECT_EQ(tree_back[i].parent, tree[i].parent);
    EXPECT_EQ(tree_back[i].port, tree[i].port);
  }
  EXPECT_TRUE(unpack_row(pack_row(tshard_row{})).cells.empty());
}

TEST(RowMessages, BytesCutShortOrOverstatedAreRefused) {
  const std::vector<char> whole = pack_row(sample_row());
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const std::vector<char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(unpack_row(cut), std::runtime_error) << n << " bytes";
  }
  // A count of cells far beyond the bytes that follow.
  std::vector<char> overstated = whole;
  const std::uint64_t huge = std::uint64_t{1} << 60;
  std::memcpy(overstated.data() + 2 * sizeof(std::int64_t), &huge, sizeof huge);
  EXPECT_THROW(unpack_row(overstated), std::runtime_error);

  const std::vector<char> tree = pack_tree({{tro::kNone, 0}, {0, 5}});
  EXPECT_THROW(unpack_tree(std::vector<char>(tree.begin(), tree.end() - 1)), std::runtime_error);
  EXPECT_THROW(unpack_tree({}), std::runtime_error);
}

}  // namespace
