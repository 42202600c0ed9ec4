// `ufm dot -o FILE` writes its picture safely: a failed write reports the
// error and leaves an old file whole.  The SVG rendering is the same on
// standard output and in a file, and says why when there is none.
#include "commands/model_views.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/env_var.h"
#include "common/output_limits.h"
#include "common/spawn.h"
#include "model/model_testing.h"

using namespace ufm_test;

namespace {

// UFM_SOURCE_DIR is a string literal joined at compile time, so the model is found whatever folder
// the tests run from.
const std::string kCounter = UFM_SOURCE_DIR "/examples/counter.ufm";

TEST(ModelViews, DotOutputReplacesAnOldFileOnlyWhenComplete) {
  const std::string dir = scratch_path("views-dot");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/counter.dot";
  std::ofstream(path) << "old";
  std::ostringstream out, err;

  // The limit of 64 bytes is smaller than the picture, so the write fails partway. The last run in
  // this test writes to the same path and needs the limit lifted again.
  EXPECT_EQ(with_file_size_limit(64, [&] { return run_dot(kCounter, path, false, out, err); }), 2);
  EXPECT_EQ(err.str(), "ERROR: Unable to write file (" + path + "): File too large\n");
  EXPECT_EQ(read_file(path), "old");
  // The folder listing shows that the failed run leaves no partial or temporary file beside the
  // old one.
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"counter.dot"});

  // The stream keeps the text of earlier runs, and the checks compare it whole, so it is emptied
  // before each further failure.
  err.str("");
  // /dev/full opens normally and refuses the data with ENOSPC, so the message speaks of writing;
  // the missing folder below already fails at creating.
  EXPECT_EQ(run_dot(kCounter, "/dev/full", false, out, err), 2);
  EXPECT_EQ(err.str(), "ERROR: Unable to write file (/dev/full): No space left on device\n");

  err.str("");
  EXPECT_EQ(run_dot(kCounter, dir + "/no-such-dir/x.dot", false, out, err), 2);
  EXPECT_EQ(err.str(), "ERROR: Unable to create file (" + dir + "/no-such-dir/x.dot): No such file or directory\n");

  ASSERT_EQ(run_dot(kCounter, path, false, out, err), 0);
  // rfind with position 0 can match only at the start, so this is a prefix test; it also shows
  // that "old" is gone.
  EXPECT_EQ(read_file(path).rfind("digraph", 0), 0u) << read_file(path);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"counter.dot"});
}

TEST(ModelViews, SvgIsTheSameOnTheStreamAndInAFile) {
  std::string why;
  if (!run_program({"dot", "-V"}, why, "/dev/null")) GTEST_SKIP() << "Graphviz is not installed";
  const std::string dir = scratch_path("views-svg");
  std::filesystem::create_directories(dir);
  std::ostringstream out, err;
  // An empty path sends the picture to out. The second run shares that stream, so the comparison
  // with the file also fails if a run with a path prints anything there.
  ASSERT_EQ(run_dot(kCounter, "", true, out, err), 0) << err.str();
  ASSERT_EQ(run_dot(kCounter, dir + "/counter.svg", true, out, err), 0) << err.str();
  EXPECT_EQ(out.str().rfind("<?xml", 0), 0u) << out.str();
  EXPECT_EQ(read_file(dir + "/counter.svg"), out.str());
  EXPECT_EQ(err.str(), "");
}

TEST(ModelViews, SvgFailuresNameTheirCause) {
  const std::string dir = scratch_path("views-svg-fail");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/old.svg") << "old";
  struct tcase {
    const char* var;
    const char* value;
    const char* error;
  };
  // No file can be created in /proc, which stops the run at its temporary file; a PATH without
  // programs stops it at starting dot.
  const tcase cases[] = {
      {"TMPDIR", "/proc", "ERROR: Unable to create file (a temporary file for Graphviz): No such file or directory\n"},
      {"PATH", "/nonexistent",
       "ERROR: cannot run dot: No such file or directory; pictures are drawn by Graphviz: install it with `apt-get "
       "install graphviz`\n"},
  };
  for (const tcase& c : cases) {
    // The variable is set for one pass of the loop: the PATH case expects its own error, so TMPDIR
    // must be usable again by then.
    tenv_var var(c.var, c.value);
    std::ostringstream out, err;
    EXPECT_EQ(run_dot(kCounter, dir + "/old.svg", true, out, err), 2) << c.var;
    EXPECT_EQ(err.str(), c.error);
    EXPECT_EQ(read_file(dir + "/old.svg"), "old") << c.var;
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"old.svg"}) << c.var;
  }
}

}  // namespace
