// Long files written through the thread with direct I/O hold exactly the
// bytes given, whatever the sizes of the pieces and where the switch from
// plain writes falls; descriptors that cannot take direct I/O are written
// plainly; a failed write is reported.
#include "common/file_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch.h"
#include "common/thread_budget.h"
#include "common/tuning.h"

namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Bytes that show a piece out of place.
std::string pattern(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>('a' + rng() % 26);
  return s;
}

ttuning direct_from(std::uint64_t bytes) {
  ttuning t;
  t.direct_from = bytes;
  return t;
}

struct tthreshold : ttuning_scope {
  explicit tthreshold(std::uint64_t bytes) : ttuning_scope(direct_from(bytes)) {}
};

TEST(FileOutput, SameBytesWhateverThePieces) {
  const auto dir = ufm_test::scratch_folder("file_output");
  const std::string text = pattern((std::size_t{27} << 20) + 12345, 3);
  // Pieces of one byte to more than a buffer; switch points on and off the
  // alignment; files that end before the switch, at a buffer's end, after.
  struct tcase {
    std::uint64_t from;
    std::vector<std::size_t> pieces;  // repeated until the text is written
    std::size_t length;
  };
  const tcase cases[] = {
      {4096, {(std::size_t{8} << 20) + 3, 1, 4095, 70000}, text.size()},
      {10001, {1 << 20}, text.size()},
      {0, {std::size_t{8} << 20}, std::size_t{16} << 20},
      {1, {7, 1, 3 << 20}, text.size()},
      {std::uint64_t{1} << 40, {1 << 20}, text.size()},  // never direct
      {5000, {4096}, 4999},
  };
  int k = 0;
  // With a budget of one thread no writer is lent: every write stays plain.
  for (const unsigned budget : {0u, 1u}) {
    set_thread_budget(budget);
    for (const tcase& c : cases) {
      tthreshold from(c.from);
      const auto path = dir / ("out" + std::to_string(k++));
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      bool turned_direct = false;
      {
        tfile_output out(fd);
        std::size_t at = 0;
        for (std::size_t i = 0; at < c.length; ++i) {
          const std::size_t n = std::min(c.pieces[i % c.pieces.size()], c.length - at);
          ASSERT_TRUE(out.write(text.data() + at, n));
          at += n;
          turned_direct = turned_direct || (::fcntl(fd, F_GETFL) & O_DIRECT) != 0;
        }
        ASSERT_TRUE(out.finish());
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_DIRECT, 0) << "the descriptor is left as it was opened";
      }
      ::close(fd);
      EXPECT_EQ(read_file(path), text.substr(0, c.length)) << "case " << k - 1;
      if (c.from > c.length || budget == 1) {
        EXPECT_FALSE(turned_direct);
      }
    }
  }
  set_thread_budget(0);
}

TEST(FileOutput, PipesAndDevicesArePlain) {
  tthreshold from(0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string text = pattern(3 << 20, 5);
  std::string got;
  std::thread reader([&] {
    char buf[65536];
    for (ssize_t r; (r = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(r));
  });
  {
    tfile_output out(fds[1]);
    EXPECT_TRUE(out.write(text.data(), 1000));
    EXPECT_TRUE(out.write(text.data() + 1000, text.size() - 1000));
    EXPECT_TRUE(out.finish());
  }
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(got, text);

  int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  tfile_output out(full);
  EXPECT_FALSE(out.write(text.data(), 100));
  EXPECT_FALSE(out.finish());
  EXPECT_FALSE(out.write(text.data(), 100)) << "a failure stays";
  ::close(full);
}

}  // namespace
