#include "common/safe_output.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "common/errors.h"

namespace {

// New files not yet put in place, removed when an interrupt or termination
// signal ends the process (the handler only reads these fixed buffers).
constexpr int kSlots = 16;
char pending_path[kSlots][PATH_MAX];
std::atomic<bool> pending[kSlots];  // the path of the slot is to be removed
std::atomic<bool> taken[kSlots];    // the slot belongs to an output

void remove_pending(int sig) {
  for (int i = 0; i < kSlots; ++i) {
    if (pending[i].load()) ::unlink(pending_path[i]);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Installs the handler for the signals that end a process by default and
// have no other handler.
void install_handler() {
  static const bool installed = [] {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction sa {};
      sa.sa_handler = remove_pending;
      sigemptyset(&sa.sa_mask);
      ::sigaction(sig, &sa, nullptr);
    }
    return true;
  }();
  (void)installed;
}

// The slot that now holds `path`, or -1 when none is free or it is too long.
int hold(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  install_handler();
  for (int i = 0; i < kSlots; ++i) {
    if (taken[i].exchange(true)) continue;
    std::memcpy(pending_path[i], path.c_str(), path.size() + 1);
    pending[i].store(true);
    return i;
  }
  return -1;
}

void let_go(int slot) {
  if (slot < 0) return;
  pending[slot].store(false);
  taken[slot].store(false);
}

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
  // A file that is not plainly ours to replace keeps its identity: one with
  // other names (hard links), another owner, or no write access is written
  // in place, so that the links see the new text and the access rights of
  // the file decide, as they would for a plain open.
  const bool replaceable = !exists || (S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
                                       ::access(fname.c_str(), W_OK) == 0);
  if (named && replaceable) {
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
      slot_ = hold(path_);
      return true;
    }
  }
  path_ = fname;
  renamed_ = false;
  fd_ = ::open(fname.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) note_system_error(errno, fname);
  return fd_ >= 0;
}

bool tsafe_output::open_by_name(const std::string& fname) {
  if (!open(fname)) return false;
  ::close(fd_);
  fd_ = -1;
  return true;
}

bool tsafe_output::close() {
  if (fd_ < 0) return true;
  bool ok = ::close(fd_) == 0;
  if (!ok) note_system_error(errno, target_);
  fd_ = -1;
  if (!ok) abandon();
  return ok;
}

bool tsafe_output::commit() {
  if (!close()) return false;
  if (renamed_) {
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
      note_system_error(errno, target_);
      abandon();
      return false;
    }
    renamed_ = false;
    let_go(slot_);
    slot_ = -1;
  }
  return true;
}

void tsafe_output::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (renamed_) ::unlink(path_.c_str());
  renamed_ = false;
  let_go(slot_);
  slot_ = -1;
}

namespace {

bool write_all(int fd, const char* data, std::size_t size, const std::string& path = "") {
  for (std::size_t done = 0; done < size;) {
    ssize_t w = ::write(fd, data + done, size - done);
    if (w <= 0) {
      note_system_error(w < 0 ? errno : ENOSPC, path);
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

bool copy_file_safely(const std::string& from, const std::string& to, const std::string& extra) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    note_system_error(errno, from);
    return false;
  }
  tsafe_output out;
  bool ok = out.open(to);
  char buf[1 << 16];
  while (ok) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      note_system_error(errno, from);
      ok = false;
      break;
    }
    ok = write_all(out.fd(), buf, static_cast<std::size_t>(n));
  }
  ::close(in);
  if (ok && !extra.empty()) ok = write_all(out.fd(), extra.data(), extra.size());
  return ok && out.commit();
}

bool write_file_safely(const std::string& path, std::string_view text) {
  tsafe_output out;
  return out.open(path) && write_all(out.fd(), text.data(), text.size(), path) && out.commit();
}
