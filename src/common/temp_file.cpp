/*
 * Makes a uniquely named file or directory with mkstemp or mkdtemp and keeps its path. make() and
 * the destructor both delete through remove(), so an object holds one path at most.
 */
#include "common/temp_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

ttemp_path::~ttemp_path() { remove(); }

bool ttemp_path::make(tkind kind, const std::string& stem, std::string& why) {
  remove();
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // The X's are overwritten in place by the call below, so pattern holds the real name afterwards.
  std::string pattern = (base / (stem + "-XXXXXX")).string();
  bool made = false;
  if (kind == DIRECTORY) {
    made = ::mkdtemp(pattern.data()) != nullptr;
  } else {
    const int fd = ::mkstemp(pattern.data());
    made = fd >= 0;
    if (made) ::close(fd);
  }
  if (!made) {
    why = std::string("cannot create a temporary ") + (kind == DIRECTORY ? "directory" : "file") + " in " +
          base.string() + ": " + std::strerror(errno);
    return false;
  }
  path_ = pattern;
  return true;
}

void ttemp_path::remove() {
  if (path_.empty()) return;
  // With an error_code a failed delete does not throw, which matters because the destructor comes
  // here.
  std::error_code ec;
  fs::remove_all(path_, ec);
  path_.clear();
}
