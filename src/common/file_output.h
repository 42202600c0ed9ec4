// Writing a long file without the page cache's copy on the writing thread.
//
// The first bytes go to the file as plain writes.  Once a regular file has
// grown past a threshold (ttuning::direct_from, kDirectFrom), it is switched
// to direct I/O and the rest is gathered into large aligned buffers that a
// worker lent by the pool (common/worker_pool.h) writes while the caller goes
// on: the kernel then neither copies the bytes
// nor clears page-cache pages for them, which on a virtual machine costs
// about as much as formatting the text.  Direct writes go at the disk's
// pace, not the memory's: below the threshold, text that is quick to
// format is written sooner through the page cache.  Where direct I/O is refused (a file
// system without it, a device, a pipe) or no worker can be had, every write
// stays plain.  The bytes
// in the file are the same either way.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "common/worker_pool.h"

class tfile_output {
 public:
  explicit tfile_output(int fd);
  tfile_output(const tfile_output&) = delete;
  tfile_output& operator=(const tfile_output&) = delete;
  // Waits for the writer; what it had not written yet is written first.
  ~tfile_output();

  // Appends n bytes; false once any write failed.
  bool write(const char* p, std::size_t n);
  // Writes what is gathered and waits for the writer; false when any write
  // failed.  The file is then at its whole length.
  bool finish();
  bool failed() const;

 private:
  struct tfree_buffer {
    void operator()(char* p) const;
  };
  using tbytes = std::unique_ptr<char, tfree_buffer>;

  bool plain(const char* p, std::size_t n);
  void begin_direct();
  void hand_over();  // current_ to the writer
  void run();        // the writer's
  void write_buffers();
  bool write_direct(const char* p, std::size_t n);

  int fd_;
  const std::uint64_t direct_from_;
  std::uint64_t written_ = 0;  // bytes written plainly by the caller
  bool tried_direct_ = false;
  bool direct_ = false;
  std::size_t align_left_ = 0;  // plain bytes still due before an aligned offset

  tbytes current_;
  std::size_t filled_ = 0;
  std::size_t allocated_ = 0;  // buffers made
  bool still_direct_ = true;   // the writer's: no direct write was refused yet

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::pair<tbytes, std::size_t>> full_;  // for the writer, in order
  std::vector<tbytes> spare_;
  bool done_ = false;  // no more buffers will come
  bool failed_ = false;
  tlent_worker writer_;
};
