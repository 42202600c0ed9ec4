// A scratch folder of the test process's own, removed at exit, with one
// subfolder per group of tests that wants its own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace ufm_test {

class tscratch {
 public:
  static const std::filesystem::path& dir() {
    static tscratch s;
    return s.dir_;
  }

 private:
  tscratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ufm-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir_ = tmpl;
  }
  ~tscratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

// The subfolder `name` of the scratch folder, made when missing.
inline std::filesystem::path scratch_folder(std::string_view name) {
  std::filesystem::path p = tscratch::dir() / name;
  std::filesystem::create_directories(p);
  return p;
}

}  // namespace ufm_test
