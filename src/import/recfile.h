// A whole binary file held in memory and read like a binary input stream:
// seek to a byte position, read bytes, and a sticky failed state once a read
// runs past the end or a seek goes before the start.  Records are addressed
// by number without a system call or a buffer refill per record.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class trecfile {
 public:
  // Reads the whole file; false when it cannot be opened or read as a file.
  bool open(const std::string& fname);
  // Uses bytes in memory instead.
  void assign(std::vector<char> bytes);
  // Another reader of the same bytes, at the same place and in the same
  // state, with a position of its own; valid while this one holds them.
  trecfile view() const {
    trecfile v;
    v.reset(data_, size_);
    v.pos_ = pos_;
    v.failed_ = failed_;
    v.failed_at_ = failed_at_;
    return v;
  }

  // Moves to byte `pos`; a negative position fails the stream.
  void seek(std::int64_t pos) {
    if (failed_) return;
    if (pos < 0) {
      failed_ = true;
      failed_at_ = pos;
      return;
    }
    pos_ = pos;
  }
  std::int64_t tell() const { return pos_; }
  // Copies n bytes to `out`; fails the stream (eof) when fewer remain.
  // Inline: records are read a field at a time, millions of them, and a
  // copy of a known small size is a move or two.
  void read(void* out, std::size_t n) {
    if (failed_) return;
    if (pos_ > size_ || static_cast<std::int64_t>(n) > size_ - pos_) {
      read_short(out);
      return;
    }
    std::memcpy(out, data_ + pos_, n);
    pos_ += static_cast<std::int64_t>(n);
  }

  // The next n bytes in place, the position moved past them; nullptr, and
  // nothing changed, when the stream has failed or fewer remain.  A whole
  // record is decoded from memory this way instead of a field at a time.
  const char* take(std::size_t n) {
    if (failed_ || pos_ > size_ || static_cast<std::int64_t>(n) > size_ - pos_) return nullptr;
    const char* at = data_ + pos_;
    pos_ += static_cast<std::int64_t>(n);
    return at;
  }
  bool good() const { return !failed_; }
  bool failed() const { return failed_; }
  // The position that failed the stream: a seek's (negative) or a read's
  // start.
  std::int64_t failed_at() const { return failed_at_; }
  std::int64_t size() const { return size_; }

 private:
  // Large files go to an anonymous mapping with transparent huge pages:
  // filling hundreds of megabytes page by page costs more than reading them.
  struct tunmap {
    std::size_t length;
    void operator()(char* p) const;
  };

  void reset(const char* data, std::int64_t size);
  // A read that runs past the end.
  void read_short(void* out);

  std::vector<char> bytes_;                                   // small files and assigned bytes
  std::unique_ptr<char, tunmap> mapped_{nullptr, tunmap{0}};  // large files
  const char* data_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t failed_at_ = 0;
  std::int64_t pos_ = 0;
  bool failed_ = false;
};
