// Writing a long list of the model text by several threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "model/writer.h"

// Entries a block of a list that several threads write takes, and the size
// from which a list is written so.
inline constexpr std::size_t kListBlock = 1 << 14;
inline constexpr std::size_t kListShared = 1 << 18;

// How many threads format a long list, the calling one included (0, the
// default: as many as the machine's cores, at most kMaxListWriters).
inline std::atomic<unsigned> list_writers{0};
inline constexpr unsigned kMaxListWriters = 6;
inline void set_list_writers(unsigned n) { list_writers.store(n); }
inline unsigned list_writer_count() {
  if (unsigned n = list_writers.load(); n != 0) return n;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxListWriters);
}

// Flat relations (src/flat/flat_relation.h), whose base can be read by place.
template <class L>
concept tflat_list = requires(const L& l) {
  l.overlay_entries();
  l.base_entries();
};

// Where a thread stands in a list: it formats blocks in ascending order.
template <class L>
class tlist_cursor {
 public:
  explicit tlist_cursor(const L& list) : list_(list), it_(list.begin()) {}
  // Blocks of kListBlock entries.
  static std::size_t blocks(const L& list) { return (list.size() + kListBlock - 1) / kListBlock; }
  template <class E>
  void format(std::size_t b, tufm_writer& w, E& entry) {
    std::size_t skip = (b - at_) * kListBlock;
    if constexpr (std::random_access_iterator<typename L::const_iterator>) {
      const auto left = static_cast<std::size_t>(list_.end() - it_);
      it_ += static_cast<std::ptrdiff_t>(std::min(skip, left));
      skip = 0;
    }
    for (; skip > 0 && it_ != list_.end(); --skip) ++it_;
    for (std::size_t k = 0; k < kListBlock && it_ != list_.end(); ++k, ++it_) entry(w, *it_);
    at_ = b + 1;
  }

 private:
  const L& list_;
  typename L::const_iterator it_;
  std::size_t at_ = 0;
};

// A flat relation without overlay is its base in order: blocks of
// kListBlock places of the base, erased ones among them, read by place.
template <class L>
class tbase_cursor {
 public:
  explicit tbase_cursor(const L& list) : list_(list) {}
  static std::size_t blocks(const L& list) { return (list.base_entries() + kListBlock - 1) / kListBlock; }
  template <class E>
  void format(std::size_t b, tufm_writer& w, E& entry) {
    list_.for_each_in_base(b * kListBlock, (b + 1) * kListBlock, [&](const auto& v) { entry(w, v); });
  }

 private:
  const L& list_;
};

template <class Cursor, class L, class E>
void print_blocks(tsink& f, const L& list, E& entry);

// Writes the entries of `list` through `entry(writer, value)`.  A long list
// is written by several threads: each formats the next block of entries not
// yet taken into one of a few buffers, and the calling thread writes the
// buffers into `f` in block order whenever the next one is ready.  The
// calling thread also does the writing (the kernel's copy of every byte), so
// blocks go to whichever thread is free rather than to each in turn.
// `entry` is called from every thread.
template <class L, class E>
void print_long_list(tsink& f, const L& list, E&& entry) {
  const std::size_t n = list.size();
  if (n < kListShared) {
    tufm_writer w(f);
    for (const auto& v : list) entry(w, v);
    return;
  }
  if constexpr (tflat_list<L>) {
    if (list.overlay_entries() == 0) {
      print_blocks<tbase_cursor<L>>(f, list, entry);
      return;
    }
  }
  print_blocks<tlist_cursor<L>>(f, list, entry);
}

template <class Cursor, class L, class E>
void print_blocks(tsink& f, const L& list, E& entry) {
  const std::size_t blocks = Cursor::blocks(list);
  const unsigned writers = std::max(1u, list_writer_count());
  const std::size_t nslots = 2 * std::size_t{writers};  // block b goes to buffer b % nslots
  struct tslot {
    std::string text;
    bool full = false;
  };
  std::vector<tslot> slots(nslots);
  std::mutex m;
  std::condition_variable cv;
  std::size_t next = 0;     // the first block no thread has taken
  std::size_t written = 0;  // the blocks written into f
  bool stop = false;
  std::exception_ptr failure;

  // Each thread walks the list forward with a cursor of its own.
  auto format = [&](Cursor& c, std::size_t b) {
    std::string& text = slots[b % nslots].text;
    text.clear();
    {
      tsink sink(text);
      tufm_writer w(sink);
      c.format(b, w, entry);
    }
    {
      std::lock_guard lock(m);
      slots[b % nslots].full = true;
    }
    cv.notify_all();
  };
  // A block may be taken when its buffer has been written out.
  auto can_take = [&] { return next < blocks && next < written + nslots; };
  auto help = [&] {
    try {
      Cursor c(list);
      for (;;) {
        std::size_t b;
        {
          std::unique_lock lock(m);
          cv.wait(lock, [&] { return stop || next >= blocks || can_take(); });
          if (stop || next >= blocks) return;
          b = next++;
        }
        format(c, b);
      }
    } catch (...) {
      std::lock_guard lock(m);
      failure = std::current_exception();
      stop = true;
      cv.notify_all();
    }
  };

  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < writers; ++i) {
    try {
      helpers.emplace_back(help);
    } catch (const std::system_error&) {
      break;  // no more threads to be had
    }
  }
  if (helpers.empty()) {
    tufm_writer w(f);
    Cursor c(list);
    for (std::size_t b = 0; b < blocks; ++b) c.format(b, w, entry);
    return;
  }
  auto finish = [&] {
    {
      std::lock_guard lock(m);
      stop = true;
    }
    cv.notify_all();
    for (std::thread& h : helpers) h.join();
  };
  try {
    Cursor c(list);
    while (written < blocks) {
      std::size_t b = blocks;  // a block to format, or none: write the next one
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return failure || slots[written % nslots].full || can_take(); });
        if (failure) break;
        if (!slots[written % nslots].full) b = next++;
      }
      if (b < blocks) {
        format(c, b);
        continue;
      }
      // The buffer is full: no helper touches it until it is freed.
      tslot& slot = slots[written % nslots];
      f.put(slot.text);
      {
        std::lock_guard lock(m);
        slot.full = false;
        ++written;
      }
      cv.notify_all();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (failure) std::rethrow_exception(failure);
}
