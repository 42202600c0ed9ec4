// Buffered byte input from a file with the semantics of a text stream:
// get() returns the next byte or EOF, and once the input is exhausted (or a
// read fails) the scanner stays failed; a compressed file
// (model/zst_file.h) is read as its text, and offsets are those of the text; unget() puts back the byte that the
// last get() returned, and does nothing on a failed scanner.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/zst_file.h"

class tscanner {
 public:
  static constexpr int kEnd = -1;

  tscanner() = default;
  tscanner(const tscanner&) = delete;
  tscanner& operator=(const tscanner&) = delete;
  ~tscanner();

  // Opens a regular file (or anything readable that is not a directory),
  // reading from byte `offset` on (which only a file that can seek allows,
  // and of a compressed file only one with its frame list).
  bool open(const std::string& fname, std::uint64_t offset = 0);
  // Reads from memory instead of a file; the text must outlive the scanner.
  void open_memory(const char* data, std::size_t size);
  // A file is read ttuning::scan_chunk bytes at a time (common/tuning.h;
  // small sizes let tests put chunk boundaries anywhere).

  int get() {
    if (pos_ < len_) return static_cast<unsigned char>(buf_[pos_++]);
    return refill_get();
  }
  void unget() {
    if (!failed_ && pos_ > 0) --pos_;
  }
  bool failed() const { return failed_; }
  // The input's offset of the byte the next get() returns.
  std::uint64_t offset() const { return base_ + pos_; }
  // The size of the open file when it is a regular file (of its text when
  // it is compressed and lists its frames), else 0.
  std::uint64_t file_size() const { return size_; }
  // From now on the input ends (as if exhausted) at the next refill once
  // `*stop` is true.
  void stop_when(const std::atomic<bool>* stop) { stop_ = stop; }
  // Whether the input failed because a read gave an error, not at its end.
  bool read_error() const { return error_; }
  // Whether the input is compressed, and whether it failed because the
  // compressed data is damaged or cut off: damage() then says where.
  bool compressed() const { return zst_ != nullptr; }
  bool damaged() const { return !damage_.empty(); }
  const std::string& damage() const { return damage_; }

  // Direct access to the bytes buffered but not read yet, for fast paths:
  // a reader may look at [peek(), peek_end()) and then consume up to a
  // position with advance_to().  unget() then puts back the byte before it.
  const char* peek() const { return buf_ + pos_; }
  const char* peek_end() const { return buf_ + len_; }
  void advance_to(const char* p) { pos_ = static_cast<std::size_t>(p - buf_); }

 private:
  int refill_get();

  int fd_ = -1;
  std::size_t chunk_ = 0;
  std::unique_ptr<char[]> own_;
  const char* buf_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint64_t base_ = 0;  // input offset of buf_[0]
  std::uint64_t next_ = 0;  // input offset of the next byte read()
  std::uint64_t size_ = 0;
  const std::atomic<bool>* stop_ = nullptr;
  std::unique_ptr<tzst_input> zst_;
  std::string damage_;
  bool failed_ = false;
  bool error_ = false;
};
