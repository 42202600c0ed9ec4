// `ufm dot -o FILE` writes its picture safely: a failed write reports the
// error and leaves an old file whole.
#include "commands/model_views.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/output_limits.h"
#include "model/model_testing.h"

using namespace ufm_test;

namespace {

const std::string kCounter = UFM_SOURCE_DIR "/examples/counter.ufm";

TEST(ModelViews, DotOutputReplacesAnOldFileOnlyWhenComplete) {
  const std::string dir = scratch_path("views-dot");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/counter.dot";
  std::ofstream(path) << "old";
  std::ostringstream out, err;

  EXPECT_EQ(with_file_size_limit(64, [&] { return run_dot(kCounter, path, false, out, err); }), 2);
  EXPECT_EQ(err.str(), "ERROR: Unable to write file (" + path + ")\n");
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"counter.dot"});

  err.str("");
  EXPECT_EQ(run_dot(kCounter, "/dev/full", false, out, err), 2);
  EXPECT_EQ(err.str(), "ERROR: Unable to write file (/dev/full)\n");

  err.str("");
  EXPECT_EQ(run_dot(kCounter, dir + "/no-such-dir/x.dot", false, out, err), 2);
  EXPECT_EQ(err.str(), "ERROR: Unable to create file (" + dir + "/no-such-dir/x.dot)\n");

  ASSERT_EQ(run_dot(kCounter, path, false, out, err), 0);
  EXPECT_EQ(read_file(path).rfind("digraph", 0), 0u) << read_file(path);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"counter.dot"});
}

}  // namespace
