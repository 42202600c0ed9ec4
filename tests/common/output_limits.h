// Ways to make writes fail in tests: a file size limit for the process, and
// a small tmpfs (when the test may mount one).
#pragma once

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace ufm_test {

// Runs `fn` while files may grow to `bytes` only: a write beyond fails
// with EFBIG (the signal that would end the process is ignored meanwhile).
template <class F>
auto with_file_size_limit(rlim_t bytes, F fn) {
  struct rlimit was {};
  ::getrlimit(RLIMIT_FSIZE, &was);
  auto sig = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = was;
  small.rlim_cur = std::min(bytes, was.rlim_max);
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto result = fn();
  ::setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, sig);
  return result;
}

// A tmpfs of `bytes` mounted on a new folder `dir`, unmounted when the
// object goes; mounted() is false where mounting is not allowed.
class tsmall_tmpfs {
 public:
  tsmall_tmpfs(const std::string& dir, std::size_t bytes) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    std::string opt = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, opt.c_str()) == 0;
  }
  ~tsmall_tmpfs() {
    if (mounted_) ::umount(dir_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// The names of the files of a folder, sorted.
inline std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ufm_test
