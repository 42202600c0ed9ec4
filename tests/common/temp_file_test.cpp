// Temporary files and directories: unique, private, under $TMPDIR, and gone
// on every way out of their scope.
#include "common/temp_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/env_var.h"
#include "common/scratch.h"

using namespace ufm_test;
namespace fs = std::filesystem;

namespace {

bool empty_dir(const fs::path& dir) { return fs::is_empty(dir); }

// Private means access for the owner alone: mode 0600 for a file, 0700 for a directory.
TEST(TempPath, UniquePrivateAndRemovedWithWhatItHolds) {
  const fs::path dir = scratch_folder("temp-path");
  tenv_var tmpdir("TMPDIR", dir.string());
  struct tcase {
    ttemp_path::tkind kind;
    fs::file_type type;
    fs::perms perms;
  };
  for (const tcase c : {tcase{ttemp_path::FILE, fs::file_type::regular, fs::perms::owner_read | fs::perms::owner_write},
                        tcase{ttemp_path::DIRECTORY, fs::file_type::directory, fs::perms::owner_all}}) {
    {
      // Both objects are alive together, so the second name has to differ from one still in use.
      // The inner block ends before the folder is checked, because the destructors do the
      // removing.
      ttemp_path a, b;
      std::string why;
      ASSERT_TRUE(a.make(c.kind, "ufm-test", why)) << why;
      ASSERT_TRUE(b.make(c.kind, "ufm-test", why)) << why;
      EXPECT_NE(a.path(), b.path());
      EXPECT_EQ(fs::path(a.path()).parent_path(), dir);
      EXPECT_EQ(fs::path(a.path()).filename().string().rfind("ufm-test-", 0), 0u) << a.path();
      const fs::file_status st = fs::status(a.path());
      EXPECT_EQ(st.type(), c.type);
      EXPECT_EQ(st.permissions(), c.perms);
      // Makes the directory non-empty, so its removal must be recursive; a plain rmdir would fail
      // here.
      if (c.kind == ttemp_path::DIRECTORY) std::ofstream(a.path() + "/inside") << "x";
    }
    EXPECT_TRUE(empty_dir(dir)) << "kind " << c.kind;
  }
}

// Two ways to lose a path without a normal end of scope: a second make() on the same object, which
// must remove the first directory, and stack unwinding, which must remove the second.
TEST(TempPath, RemovedWhenAnExceptionLeavesTheScopeOrWhenMadeAgain) {
  const fs::path dir = scratch_folder("temp-path-throw");
  tenv_var tmpdir("TMPDIR", dir.string());
  std::string why, first;
  try {
    ttemp_path t;
    ASSERT_TRUE(t.make(ttemp_path::DIRECTORY, "ufm-test", why)) << why;
    first = t.path();
    ASSERT_TRUE(t.make(ttemp_path::DIRECTORY, "ufm-test", why)) << why;
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(t.path()));
    // Thrown while `t` still owns the second directory; the handler is empty because only the
    // destructor's work during unwinding counts.
    throw std::runtime_error("out");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(empty_dir(dir));
}

TEST(TempPath, FailureSaysWhereAndWhy) {
  // The kernel refuses new entries in /proc even to root, so the failure does not depend on who
  // runs the test.
  tenv_var tmpdir("TMPDIR", "/proc");  // a directory where nobody creates files
  for (auto [kind, what] : {std::pair{ttemp_path::FILE, "file"}, std::pair{ttemp_path::DIRECTORY, "directory"}}) {
    ttemp_path t;
    std::string why;
    EXPECT_FALSE(t.make(kind, "ufm-test", why));
    // Only the start is compared, since the system's own reason follows the colon. The path must
    // stay empty after a failure, as there is nothing to remove.
    EXPECT_EQ(why.rfind(std::string("cannot create a temporary ") + what + " in /proc: ", 0), 0u) << why;
    EXPECT_EQ(t.path(), "");
  }
}

}  // namespace
