#include "import/recfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/errors.h"

namespace {

constexpr std::size_t kMapFrom = std::size_t{4} << 20;  // bytes

// Reads up to n bytes into `to`; the count read, or -1 on a read error.
std::int64_t read_all(int fd, char* to, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, to + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      note_system_error(errno);
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<std::int64_t>(got);
}

}  // namespace

void trecfile::tunmap::operator()(char* p) const {
  if (p) ::munmap(p, length);
}

void trecfile::reset(const char* data, std::int64_t size) {
  data_ = data;
  size_ = size;
  pos_ = 0;
  failed_ = false;
  failed_at_ = 0;
}

bool trecfile::open(const std::string& fname) {
  int fd = ::open(fname.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    note_system_error(errno, fname);
    return false;
  }
  struct stat st {};
  errno = 0;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    note_system_error(errno != 0 ? errno : EISDIR, fname);
    ::close(fd);
    return false;
  }
  bytes_.clear();
  mapped_.reset();
  reset(nullptr, 0);
  bool ok = true;
  const auto length = static_cast<std::size_t>(st.st_size);
  if (S_ISREG(st.st_mode) && length >= kMapFrom) {
    // A file that grows meanwhile is read as it was when opened.
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      ::madvise(p, length, MADV_HUGEPAGE);
      mapped_ = std::unique_ptr<char, tunmap>(static_cast<char*>(p), tunmap{length});
      std::int64_t n = read_all(fd, mapped_.get(), length);
      ok = n >= 0;
      reset(mapped_.get(), ok ? n : 0);
      ::close(fd);
      return ok;
    }
  }
  // Small files, and anything whose size is not known in advance.
  if (S_ISREG(st.st_mode)) bytes_.reserve(length);
  char chunk[1 << 16];
  for (;;) {
    std::int64_t n = read_all(fd, chunk, sizeof chunk);
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes_.insert(bytes_.end(), chunk, chunk + n);
  }
  ::close(fd);
  reset(bytes_.data(), static_cast<std::int64_t>(bytes_.size()));
  return ok;
}

void trecfile::assign(std::vector<char> bytes) {
  mapped_.reset();
  bytes_ = std::move(bytes);
  reset(bytes_.data(), static_cast<std::int64_t>(bytes_.size()));
}

void trecfile::read_short(void* out) {
  // What is there is transferred, as a stream read does, and the stream fails.
  if (pos_ < size_) std::memcpy(out, data_ + pos_, static_cast<std::size_t>(size_ - pos_));
  failed_at_ = pos_;
  pos_ = size_;
  failed_ = true;
}
