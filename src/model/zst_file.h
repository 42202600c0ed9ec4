// Model files compressed with Zstandard.
//
// A compressed model file holds the model text cut into pieces of
// ttuning::zst_frame bytes (4 MiB, the last piece shorter), each
// compressed alone into a frame of its own, with its text size in its
// header and a checksum of its text at its end; the frames are made side by side by workers of the pool
// (common/worker_pool.h) and written in order.  After the last frame comes
// a skippable frame (which every Zstandard decoder passes over) that lists
// each frame's compressed and text size, so that a reader can start at any
// frame and readers can share the file as they share a plain one.  The
// pieces are cut at fixed text offsets and compressed at one level, so the
// bytes of a file do not depend on the threads that made it.
//
// Any Zstandard file is read (one frame or many, with or without the
// list); without the list it is read from its beginning by one reader.
#pragma once

#include <zstd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/worker_pool.h"

class tfile_output;

constexpr int kZstLevel = 3;

// Whether the bytes start a Zstandard frame or a skippable frame.
bool zst_magic(const unsigned char* p, std::size_t n);
// Whether the file `fd` starts so (read at offset 0, the position kept).
bool zst_file(int fd);
// Whether the file `fname` exists and starts so.
bool zst_file(const std::string& fname);
// Whether a model written to `fname` is compressed: the name ends in ".zst".
bool zst_name(const std::string& fname);

// The frame list at the end of a compressed file.
class tzst_index {
 public:
  struct tframe {
    std::uint64_t at = 0;       // the frame's first byte in the file
    std::uint64_t text_at = 0;  // its first byte of text
  };
  // Reads the list of the file `fd` of `size` bytes; false when there is
  // none, or it does not describe the file's frames.
  bool read(int fd, std::uint64_t size);
  std::uint64_t text_size() const { return text_size_; }
  // The frame that holds text byte `offset` (the last one for the end).
  const tframe& frame_of(std::uint64_t offset) const;

 private:
  std::vector<tframe> frames_;
  std::uint64_t text_size_ = 0;
};

// The text of a compressed file, read from the file descriptor `fd` (not
// owned) from a frame on.
class tzst_input {
 public:
  explicit tzst_input(int fd);
  tzst_input(const tzst_input&) = delete;
  tzst_input& operator=(const tzst_input&) = delete;
  ~tzst_input();

  // Reads from the frame at byte `at` of the file, whose text starts at
  // text byte `text_at`, and passes over the text up to byte `offset`.
  void start(std::uint64_t at, std::uint64_t text_at, std::uint64_t offset);
  // Up to n bytes of text at p: their count, 0 at the end of the file, -1
  // when a read failed (errno set), -2 when the data is damaged or cut off
  // (problem() says where).
  long read(char* p, std::size_t n);
  const std::string& problem() const { return problem_; }

 private:
  long decode(char* p, std::size_t n);

  int fd_;
  ZSTD_DCtx* d_ = nullptr;
  std::unique_ptr<char[]> in_;
  std::size_t in_pos_ = 0, in_len_ = 0;
  std::uint64_t next_at_ = 0;  // the file's offset of the next byte read
  std::uint64_t text_at_ = 0;  // text bytes decoded so far, from the start
  std::uint64_t skip_ = 0;     // text bytes still to pass over
  bool eof_ = false;
  bool in_frame_ = false;  // a frame is begun and not ended
  bool full_ = false;      // the last decoding filled its output
  std::string problem_;
};

// Compresses the text written to it into frames for `file`, and writes the
// frame list at the end.
class tzst_output {
 public:
  explicit tzst_output(tfile_output& file);
  tzst_output(const tzst_output&) = delete;
  tzst_output& operator=(const tzst_output&) = delete;
  // Waits for the workers; what is not written yet is dropped.
  ~tzst_output();

  // Appends n bytes of text; false once anything failed.
  bool write(const char* p, std::size_t n);
  // Compresses and writes what is left, then the frame list; false when
  // anything failed (the file itself is finished by its owner).
  bool finish();

 private:
  struct tjob {
    std::string text;
    std::string frame;
    std::uint32_t text_size = 0;
    bool taken = false;
    bool done = false;
    bool failed = false;
  };
  void push();                                                 // current_ as the next job
  void compress(tjob& job, ZSTD_CCtx*& cctx) noexcept;         // outside m_
  bool take_and_compress(std::unique_lock<std::mutex>& lock);  // the caller helps
  void write_front(std::unique_lock<std::mutex>& lock);        // the first job, done, to the file
  void run() noexcept;                                         // a worker's
  void stop_workers();

  tfile_output& file_;
  const std::size_t frame_size_;
  std::string current_;
  ZSTD_CCtx* cctx_ = nullptr;  // the caller's
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<tjob> jobs_;  // in file order, the first not written yet
  std::size_t window_;     // jobs held at most
  bool closed_ = false;
  bool failed_ = false;
  std::vector<std::unique_ptr<tlent_worker>> workers_;
  unsigned most_workers_;
  std::vector<std::uint32_t> sizes_;  // compressed and text size of each frame written
};
