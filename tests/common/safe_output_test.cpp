// Output files that replace an old file only when complete: the old file
// survives every failed write, and no new file is left behind.
#include "common/safe_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/output_limits.h"
#include "model/model_testing.h"

using namespace ufm_test;

namespace {

std::string fresh_dir(const std::string& name) {
  std::string dir = scratch_path(name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

tuua big_model() {
  tuua u;
  for (tid i = 1; i <= 100000; ++i) u.E.insert(i);
  return u;
}

}  // namespace

TEST(SafeOutput, AbandonedOrFailedOutputLeavesTheOldFileAlone) {
  const std::string dir = fresh_dir("safe-abandon");
  const std::string path = dir + "/out.txt";
  put(path, "old");
  {
    tsafe_output o;
    ASSERT_TRUE(o.open(path));
    EXPECT_NE(o.path(), path);
    ASSERT_EQ(::write(o.fd(), "new", 3), 3);
  }  // never committed
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"out.txt"});

  tsafe_output o;
  ASSERT_TRUE(o.open(path));
  ASSERT_EQ(::write(o.fd(), "new", 3), 3);
  ASSERT_TRUE(o.commit());
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"out.txt"});

  tsafe_output none;
  EXPECT_FALSE(none.open(dir + "/no-such-dir/out.txt"));
}

TEST(SafeOutput, CopyKeepsTheOldFileWhenTheCopyFails) {
  const std::string dir = fresh_dir("safe-copy");
  const std::string from = dir + "/from", to = dir + "/to";
  put(from, std::string(200000, 'n'));
  put(to, "old");
  ::chmod(to.c_str(), 0640);

  EXPECT_FALSE(with_file_size_limit(64 << 10, [&] { return copy_file_safely(from, to); }));
  EXPECT_EQ(read_file(to), "old");
  EXPECT_FALSE(copy_file_safely(dir + "/missing", to));
  EXPECT_FALSE(copy_file_safely(dir, to));  // a folder is no file to copy
  EXPECT_EQ(read_file(to), "old");
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"from", "to"}));
  EXPECT_FALSE(copy_file_safely(from, "/dev/full"));

  ASSERT_TRUE(copy_file_safely(from, to));
  EXPECT_EQ(read_file(to), read_file(from));
  struct stat st {};
  ASSERT_EQ(::stat(to.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A file with other names, or of another owner, keeps its identity: it is
// written in place.
TEST(SafeOutput, LinkedOrForeignFilesAreWrittenInPlace) {
  const std::string dir = fresh_dir("safe-inplace");
  const std::string path = dir + "/out.txt", link = dir + "/other-name";
  put(path, "old");
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  tsafe_output o;
  ASSERT_TRUE(o.open(path));
  EXPECT_EQ(o.path(), path);
  ASSERT_EQ(::write(o.fd(), "new", 3), 3);
  ASSERT_TRUE(o.commit());
  EXPECT_EQ(read_file(link), "new");

  ::unlink(link.c_str());
  if (::geteuid() != 0 || ::chown(path.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a file away here";
  tsafe_output foreign;
  ASSERT_TRUE(foreign.open(path));  // root may write it, in place
  EXPECT_EQ(foreign.path(), path);
  ASSERT_TRUE(foreign.commit());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
}

// A write ended by a signal leaves the old file, and no new one.
TEST(SafeOutput, InterruptedWriteLeavesTheOldFile) {
  const std::string dir = fresh_dir("safe-signal");
  const std::string path = dir + "/out.txt";
  put(path, "old");
  for (int sig : {SIGTERM, SIGINT}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      tsafe_output o;
      if (!o.open(path) || ::write(o.fd(), "half", 4) != 4) ::_exit(1);
      ::raise(sig);
      ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"out.txt"});
  }
}

// A full file system: the model does not fit, the old one stays whole.
TEST(SafeOutput, FullFileSystemKeepsTheOldModel) {
  const std::string dir = scratch_path("small-tmpfs");
  tsmall_tmpfs fs(dir, 64 << 10);
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string path = dir + "/unit.ufm";
  tuua small;
  small.E = {1, 2, 3};
  ASSERT_EQ(small.WriteFormalUUA(path), ERR_OK);
  const std::string old = read_file(path);

  EXPECT_EQ(big_model().WriteFormalUUA(path), ERR_WRITE);
  EXPECT_EQ(read_file(path), old);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"unit.ufm"});
}
