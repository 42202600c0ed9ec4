/*
 * Feeds a text to its reader chunk by chunk, from a plain file, a zstd-compressed one or memory.
 * open chooses the source and sets the starting offset; refill_get then loads the next chunk and
 * returns its first new byte. Offsets count bytes of the text, also when the file is compressed.
 */
#include "model/scanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/errors.h"
#include "common/tuning.h"

tscanner::~tscanner() {
  if (fd_ >= 0) ::close(fd_);
}

bool tscanner::open(const std::string& fname, std::uint64_t offset) {
  fd_ = ::open(fname.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    note_system_error(errno, fname);
    return false;
  }
  struct stat st {};
  errno = 0;
  if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode) ||
      (offset > 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset))) {
    // A directory passes fstat and leaves errno at 0, as does a seek that lands elsewhere, so each
    // gets a code of its own.
    note_system_error(errno != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : ESPIPE, fname);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  size_ = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  if (size_ > 0 && zst_file(fd_)) {
    zst_ = std::make_unique<tzst_input>(fd_);
    tzst_index index;
    if (index.read(fd_, size_)) {
      size_ = index.text_size();
      // Decompression can begin only at a frame, so it starts at the one given for the offset.
      const tzst_index::tframe& fr = index.frame_of(offset);
      zst_->start(fr.at, fr.text_at, std::min(offset, size_));
    } else if (offset > 0) {
      // Without an index there is no way to jump into the text; from offset 0 it can still be read
      // through, with its size left at 0.
      note_system_error(ESPIPE, fname);
      zst_.reset();
      ::close(fd_);
      fd_ = -1;
      return false;
    } else {
      size_ = 0;
      zst_->start(0, 0, 0);
    }
  }
  base_ = next_ = offset;
  // One byte in front of every chunk keeps the last byte of the previous
  // chunk, so unget() works across a refill.
  // Not zeroed: every byte is written by read() before it is looked at.
  chunk_ = std::max<std::size_t>(1, tuning().scan_chunk);
  own_ = std::make_unique_for_overwrite<char[]>(chunk_ + 1);
  buf_ = own_.get();
  return true;
}

// The bytes are not copied, so they must outlive the reading.
void tscanner::open_memory(const char* data, std::size_t size) {
  buf_ = data;
  pos_ = 0;
  len_ = size;
}

int tscanner::refill_get() {
  // A raised stop flag looks like the end of the input, and failed_ makes that lasting.
  if (failed_ || fd_ < 0 || (stop_ != nullptr && stop_->load(std::memory_order_relaxed))) {
    failed_ = true;
    pos_ = len_;
    return kEnd;
  }
  char* b = own_.get();
  std::size_t keep = 0;
  if (len_ > 0) {
    b[0] = b[len_ - 1];
    keep = 1;
  }
  long n;
  if (zst_) {
    n = zst_->read(b + keep, chunk_);
    if (n == -2) {
      // Damage ends the input with its message kept in damage_; error_ stays false, as errno says
      // nothing here.
      damage_ = zst_->problem();
      n = 0;
    }
  } else {
    do {
      n = ::read(fd_, b + keep, chunk_);
    } while (n < 0 && errno == EINTR);
  }
  if (n <= 0) {
    error_ = n < 0;
    if (error_) note_system_error(errno);
    failed_ = true;
    pos_ = len_;
    return kEnd;
  }
  pos_ = keep;
  len_ = keep + static_cast<std::size_t>(n);
  // With chunks of 4 from offset 0, the second refill keeps byte 3 in front: base_ becomes 3,
  // next_ 8 and len_ 5.
  base_ = next_ - keep;
  next_ += static_cast<std::uint64_t>(n);
  return static_cast<unsigned char>(b[pos_++]);
}
