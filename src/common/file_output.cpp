/*
 * Writes a byte stream to a descriptor, plainly at first and then through a background writer
 * using direct I/O. In the direct phase write() fills a buffer, hand_over() queues it in full_,
 * and the writer returns it through spare_ once written. The mutex guards the queues, done_ and
 * failed_, while the buffer being filled belongs to the caller's thread alone. A failure is
 * sticky: later writes return false. finish() must run before the file is taken as complete, and
 * the descriptor is not closed here.
 */
#include "common/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/errors.h"
#include "common/tuning.h"

namespace {

constexpr std::size_t kAlign = 4096;  // offsets and sizes of direct writes
// A multiple of kAlign, so a full buffer can go out directly as a whole; only the last one, handed
// over by finish(), may be partial.
constexpr std::size_t kBuffer = std::size_t{8} << 20;
constexpr std::size_t kBuffers = 4;  // the one being filled and three in flight

// Writes all n bytes as the descriptor stands; errno is kept on failure.
bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk; retrying could
      // loop forever.
      note_system_error(w < 0 ? errno : ENOSPC);
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool set_direct(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  return ::fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}

}  // namespace

void tfile_output::tfree_buffer::operator()(char* p) const { std::free(p); }

tfile_output::tfile_output(int fd) : fd_(fd), direct_from_(tuning().direct_from) {}

tfile_output::~tfile_output() { finish(); }

bool tfile_output::failed() const {
  std::lock_guard lock(m_);
  return failed_;
}

bool tfile_output::plain(const char* p, std::size_t n) {
  if (write_all(fd_, p, n)) {
    written_ += n;
    return true;
  }
  std::lock_guard lock(m_);
  failed_ = true;
  return false;
}

void tfile_output::begin_direct() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || !set_direct(fd_, true)) return;
  // With no worker to be had, the flag is taken off again, because the caller's plain writes have
  // unaligned addresses and sizes.
  if (!writer_.start([this] { run(); })) {
    set_direct(fd_, false);
    return;
  }
  direct_ = true;
}

bool tfile_output::write(const char* p, std::size_t n) {
  if (failed()) return false;
  while (n > 0 && !direct_) {
    // Checked only between plain writes, so a single large call that starts below the threshold is
    // written plainly as a whole. tried_direct_ makes this a single attempt.
    if (!tried_direct_ && written_ >= direct_from_) {
      tried_direct_ = true;
      // Direct writes need an aligned file offset. With 10000 bytes written, 10000 % 4096 is 1808,
      // so 2288 more go plainly to reach 12288.
      align_left_ = (kAlign - written_ % kAlign) % kAlign;
      if (align_left_ == 0) begin_direct();
      continue;
    }
    // Plain bytes: all of them, or those up to the aligned offset at which
    // the file turns direct.
    const bool aligning = tried_direct_ && align_left_ > 0;
    const std::size_t k = aligning ? std::min(n, align_left_) : n;
    if (!plain(p, k)) return false;
    p += k;
    n -= k;
    if (aligning) {
      align_left_ -= k;
      if (align_left_ == 0) begin_direct();
    }
  }
  while (n > 0) {
    if (!current_) {
      std::unique_lock lock(m_);
      // With all buffers in use the caller waits here for the writer, which bounds memory at 4
      // buffers of 8 MiB.
      cv_.wait(lock, [&] { return failed_ || !spare_.empty() || allocated_ < kBuffers; });
      if (failed_) return false;
      if (!spare_.empty()) {
        current_ = std::move(spare_.back());
        spare_.pop_back();
      } else {
        // No exception: a sink's destructor may write its last bytes.
        current_.reset(static_cast<char*>(std::aligned_alloc(kAlign, kBuffer)));
        if (!current_) {
          failed_ = true;
          return false;
        }
        ++allocated_;
      }
      filled_ = 0;
    }
    const std::size_t k = std::min(n, kBuffer - filled_);
    std::memcpy(current_.get() + filled_, p, k);
    filled_ += k;
    p += k;
    n -= k;
    if (filled_ == kBuffer) hand_over();
  }
  return !failed();
}

void tfile_output::hand_over() {
  {
    std::lock_guard lock(m_);
    full_.emplace_back(std::move(current_), filled_);
  }
  filled_ = 0;
  cv_.notify_all();
}

void tfile_output::run() {
  try {
    write_buffers();
  } catch (...) {
    std::lock_guard lock(m_);
    // An exception must not leave the worker; recording it as a failure also wakes a caller
    // waiting for a buffer.
    failed_ = true;
  }
  cv_.notify_all();
}

void tfile_output::write_buffers() {
  for (;;) {
    std::pair<tbytes, std::size_t> job;
    {
      std::unique_lock lock(m_);
      cv_.wait(lock, [&] { return done_ || !full_.empty(); });
      // done_ ends the loop only once the queue is empty, so buffers handed over earlier are still
      // processed.
      if (full_.empty()) return;
      job = std::move(full_.front());
      full_.pop_front();
    }
    // After a failure the remaining buffers are not written, only passed back, so the queue still
    // drains.
    bool ok = !failed() && write_direct(job.first.get(), job.second);
    {
      std::lock_guard lock(m_);
      if (!ok) failed_ = true;
      spare_.push_back(std::move(job.first));
    }
    cv_.notify_all();
  }
}

// The aligned part directly; a partial last buffer, and anything after a
// direct write was refused, plainly.
bool tfile_output::write_direct(const char* p, std::size_t n) {
  // For a last buffer of 10000 bytes, 8192 go directly and the remaining 1808 plainly.
  std::size_t aligned = still_direct_ ? n / kAlign * kAlign : 0;
  while (aligned > 0) {
    ssize_t w = ::write(fd_, p, aligned);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EINVAL) break;  // refused after all: the rest goes plainly
    if (w <= 0) {
      note_system_error(w < 0 ? errno : ENOSPC);
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    // A short write that ends off a 4096-byte boundary rules out further direct writes, so the
    // rest goes plainly.
    aligned = static_cast<std::size_t>(w) % kAlign == 0 ? aligned - static_cast<std::size_t>(w) : 0;
  }
  if (n == 0) return true;
  if (still_direct_) {
    still_direct_ = false;
    if (!set_direct(fd_, false)) return false;
  }
  return write_all(fd_, p, n);
}

bool tfile_output::finish() {
  // Handing over the partial buffer must precede done_, or the writer could leave without it.
  // Clearing direct_ makes a second call, such as the destructor's, skip all this.
  if (direct_) {
    if (current_ && filled_ > 0) hand_over();
    {
      std::lock_guard lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    writer_.join();
    direct_ = false;
    if (still_direct_) set_direct(fd_, false);
    still_direct_ = false;
  }
  return !failed();
}
