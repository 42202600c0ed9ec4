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

  // Moves to byte `pos`; a negative position fails the stream.
  void seek(std::int64_t pos);
  std::int64_t tell() const { return pos_; }
  // Copies n bytes to `out`; fails the stream (eof) when fewer remain.
  void read(void* out, std::size_t n);

  bool good() const { return !failed_; }
  bool failed() const { return failed_; }
  std::int64_t size() const { return size_; }

 private:
  // Large files go to an anonymous mapping with transparent huge pages:
  // filling hundreds of megabytes page by page costs more than reading them.
  struct tunmap {
    std::size_t length;
    void operator()(char* p) const;
  };

  void reset(const char* data, std::int64_t size);

  std::vector<char> bytes_;                   // small files and assigned bytes
  std::unique_ptr<char, tunmap> mapped_{nullptr, tunmap{0}};  // large files
  const char* data_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t pos_ = 0;
  bool failed_ = false;
};
