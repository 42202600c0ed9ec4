// A whole binary file held in memory and read like a binary input stream:
// seek to a byte position, read bytes, and a sticky failed state once a read
// runs past the end or a seek goes before the start.  Records are addressed
// by number without a system call or a buffer refill per record.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class trecfile {
 public:
  // Reads the whole file; false when it cannot be opened or read as a file.
  bool open(const std::string& fname);
  // Uses bytes in memory instead.
  void assign(std::vector<char> bytes);

  // Moves to byte `pos`; a negative position fails the stream.
  void seek(std::int64_t pos);
  std::int64_t tell() const { return pos_; }
  // Copies n bytes to `out`; fails the stream (eof) when fewer remain.
  void read(void* out, std::size_t n);

  bool good() const { return !failed_; }
  bool failed() const { return failed_; }
  std::int64_t size() const { return static_cast<std::int64_t>(data_.size()); }

 private:
  std::vector<char> data_;
  std::int64_t pos_ = 0;
  bool failed_ = false;
};
