#include "common/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A new file beside `fname` (same folder, so that a rename replaces it in
// one step); -1 when none can be made there.
int open_beside(const std::string& fname, std::string& tmp) {
  std::size_t slash = fname.rfind('/');
  std::string dir = slash == std::string::npos ? "" : fname.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? fname : fname.substr(slash + 1);
  tmp = dir + "." + base + ".XXXXXX";
  return ::mkostemp(tmp.data(), O_CLOEXEC);
}

}  // namespace

tsafe_output::~tsafe_output() { abandon(); }

bool tsafe_output::open(const std::string& fname) {
  abandon();
  target_ = fname;
  struct stat st {};
  const bool exists = ::lstat(fname.c_str(), &st) == 0;
  const bool named = !fname.empty() && fname.back() != '/';
  if (named && (!exists || S_ISREG(st.st_mode))) {
    fd_ = open_beside(fname, path_);
    if (fd_ >= 0) {
      mode_t mode = st.st_mode & 07777;
      if (!exists) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
      }
      (void)::fchmod(fd_, mode);  // when it fails, the new file keeps owner-only access
      renamed_ = true;
      return true;
    }
  }
  path_ = fname;
  renamed_ = false;
  fd_ = ::open(fname.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

bool tsafe_output::close() {
  if (fd_ < 0) return true;
  bool ok = ::close(fd_) == 0;
  fd_ = -1;
  if (!ok) abandon();
  return ok;
}

bool tsafe_output::commit() {
  if (!close()) return false;
  if (renamed_) {
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
      abandon();
      return false;
    }
    renamed_ = false;
  }
  return true;
}

void tsafe_output::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (renamed_) ::unlink(path_.c_str());
  renamed_ = false;
}

bool copy_file_safely(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  tsafe_output out;
  bool ok = out.open(to);
  char buf[1 << 16];
  while (ok) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      ok = false;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = ::write(out.fd(), buf + done, static_cast<std::size_t>(n - done));
      if (w <= 0) ok = false;
      done += w;
    }
  }
  ::close(in);
  return ok && out.commit();
}
