// The loop-free model is written safely: a failed write reports the error
// on the transcript, fails the run and leaves an old output file whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/output_limits.h"
#include "common/sanitizers.h"
#include "loops/run.h"
#include "model/model_testing.h"

using namespace ufm_test;

namespace {

// The example counter copied into a fresh folder; returns its path.
std::string counter_in(const std::string& name) {
  std::string dir = scratch_path(name);
  // A link left by an earlier run would make the symlink call of the full device test fail, so the
  // folder starts empty.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string unit = dir + "/counter.ufm";
  std::filesystem::copy_file(UFM_SOURCE_DIR "/examples/counter.ufm", unit);
  return unit;
}

int run(const std::string& unit, std::string& transcript) {
  tuua u;
  std::ostringstream out;
  // Every draw is 0, so repeated runs on one unit choose the same cuts. The comparison with the
  // first output in FailedWriteKeepsTheOldOutput depends on this.
  int rc = kovrin_run(u, unit, out, [] { return 0u; });
  transcript = out.str();
  return rc;
}

}  // namespace

TEST(CutSafeWrite, FullDeviceFailsTheRun) {
  std::string unit = counter_in("out-full");
  std::string out = unit.substr(0, unit.size() - 4) + "_noloop.ufm";
  // /dev/full can be opened but refuses every write for lack of space, so the run gets past
  // creating the file and meets the write error.
  ASSERT_EQ(::symlink("/dev/full", out.c_str()), 0);
  std::string transcript;
  EXPECT_EQ(run(unit, transcript), 2);
  std::string tail = "Writing file (" + out + ") ERROR: Unable to write to file\n\n";
  // With a shorter transcript the unsigned subtraction below would wrap and substr would throw.
  ASSERT_GE(transcript.size(), tail.size());
  EXPECT_EQ(transcript.substr(transcript.size() - tail.size()), tail);
}

TEST(CutSafeWrite, FailedWriteKeepsTheOldOutput) {
  std::string unit = counter_in("out-limit");
  std::string dir = std::filesystem::path(unit).parent_path().string();
  std::string out = dir + "/counter_noloop.ufm";
  std::string transcript;
  ASSERT_EQ(run(unit, transcript), 0);
  // The complete output gives the size for the limit and the text that the last run must produce
  // again.
  const std::string good = read_file(out);
  { std::ofstream(out) << "old"; }
  // Half the size of the good output lets the write begin but not finish.
  EXPECT_EQ(with_file_size_limit(good.size() / 2, [&] { return run(unit, transcript); }), 2);
  EXPECT_NE(transcript.find("ERROR: Unable to write to file"), std::string::npos) << transcript;
  EXPECT_EQ(read_file(out), "old");
  // Just the unit and its output remain, so the failed write left no partial file beside them.
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"counter.ufm", "counter_noloop.ufm"}));
  // Without the limit the same run succeeds and replaces the "old" text.
  ASSERT_EQ(run(unit, transcript), 0);
  EXPECT_EQ(read_file(out), good);
}

// Memory that runs out while the model loads ends the run with a message
// and code 2 (the process limits its address space, see guard_address_space).
TEST(CutSafeWrite, OutOfMemoryEndsTheRunWithAMessage) {
#if defined(UFM_ASAN)
  GTEST_SKIP() << "AddressSanitizer needs an unlimited address space";
#else
  const std::string dir = scratch_path("out-memory");
  std::filesystem::create_directories(dir);
  const std::string unit = dir + "/names.ufm", log = dir + "/transcript";
  {
    std::ofstream f(unit);
    f << "$GN: ";
    // A million names, so that loading needs more memory than the child is allowed below.
    for (int i = 1; i <= 1000000; ++i) f << i << "-\"x\";";
    f << ".\n";
  }
  // The limit is set in a child process, so the test program itself keeps its own.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0, page = ::sysconf(_SC_PAGESIZE);
    std::ifstream("/proc/self/statm") >> pages;
    struct rlimit as {};
    ::getrlimit(RLIMIT_AS, &as);
    // The first number in statm is the address space in use, in pages. The child may grow by 24
    // MiB (24 << 20 bytes) from there, however large the test program is already.
    as.rlim_cur = static_cast<rlim_t>(pages * page) + (24 << 20);
    ::setrlimit(RLIMIT_AS, &as);
    tuua u;
    std::ostringstream out;
    int rc = kovrin_run_guarded(u, unit, out, [] { return 0u; });
    // The parent cannot see the child's memory, so the transcript goes through a file. The
    // temporary stream is closed at the end of this statement, which matters because _exit runs no
    // destructors.
    std::ofstream(log) << out.str();
    ::_exit(rc);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal, as after an uncaught exception, has no exit code and fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::string transcript = read_file(log);
  // The message directly follows the GN token, which shows that memory ran out during loading.
  EXPECT_NE(transcript.find("parsing token: GN\n\nERROR: Not enough memory (limit "), std::string::npos) << transcript;
  EXPECT_FALSE(std::filesystem::exists(dir + "/names_noloop.ufm"));
#endif
}
