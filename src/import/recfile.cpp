#include "import/recfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool trecfile::open(const std::string& fname) {
  int fd = ::open(fname.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  data_.clear();
  if (S_ISREG(st.st_mode)) data_.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[1 << 16];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    data_.insert(data_.end(), chunk, chunk + n);
  }
  ::close(fd);
  pos_ = 0;
  failed_ = false;
  return ok;
}

void trecfile::assign(std::vector<char> bytes) {
  data_ = std::move(bytes);
  pos_ = 0;
  failed_ = false;
}

void trecfile::seek(std::int64_t pos) {
  if (failed_) return;
  if (pos < 0) {
    failed_ = true;
    return;
  }
  pos_ = pos;
}

void trecfile::read(void* out, std::size_t n) {
  if (failed_) return;
  if (pos_ > size() || static_cast<std::int64_t>(n) > size() - pos_) {
    // What is there is transferred, as a stream read does, and the stream fails.
    if (pos_ < size()) std::memcpy(out, data_.data() + pos_, static_cast<std::size_t>(size() - pos_));
    pos_ = size();
    failed_ = true;
    return;
  }
  std::memcpy(out, data_.data() + pos_, n);
  pos_ += static_cast<std::int64_t>(n);
}
