// Writing a long list of the model text by two threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "model/writer.h"

// Entries a block of a list that two threads write takes, and the size from
// which a list is written by two threads.
inline constexpr std::size_t kListBlock = 1 << 14;
inline constexpr std::size_t kListShared = 1 << 18;

// Writes the entries of `list` through `entry(writer, value)`.  A long list
// is written by two threads: blocks of entries in turn, the calling thread's
// straight into `f`, the helper's into one of two buffers that the calling
// thread then copies into `f` in order.  `entry` is called from both
// threads.
template <class L, class E>
void print_list_by_two(tsink& f, const L& list, E&& entry) {
  auto sequential = [&] {
    tufm_writer w(f);
    for (const auto& v : list) entry(w, v);
  };
  const std::size_t n = list.size();
  if (n < kListShared) {
    sequential();
    return;
  }
  const std::size_t blocks = (n + kListBlock - 1) / kListBlock;
  struct tslot {
    std::string text;
    bool full = false;
  };
  tslot slots[2];
  std::mutex m;
  std::condition_variable cv;
  bool stop = false;
  std::exception_ptr failure;
  // Advances `it` over `k` entries or to the end.
  auto skip = [&](auto& it, std::size_t k) {
    for (; k > 0 && it != list.end(); --k) ++it;
  };
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        auto it = list.begin();
        for (std::size_t b = 1; b < blocks; b += 2) {
          skip(it, kListBlock);  // the calling thread's block
          tslot& slot = slots[(b / 2) % 2];
          {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return stop || !slot.full; });
            if (stop) return;
          }
          slot.text.clear();
          {
            tsink sink(slot.text);
            tufm_writer w(sink);
            for (std::size_t k = 0; k < kListBlock && it != list.end(); ++k, ++it) entry(w, *it);
          }
          {
            std::lock_guard lock(m);
            slot.full = true;
          }
          cv.notify_all();
        }
      } catch (...) {
        std::lock_guard lock(m);
        failure = std::current_exception();
        stop = true;
        cv.notify_all();
      }
    });
  } catch (const std::system_error&) {
    sequential();  // no thread to be had
    return;
  }
  auto finish = [&] {
    {
      std::lock_guard lock(m);
      stop = true;
    }
    cv.notify_all();
    helper.join();
  };
  try {
    tufm_writer w(f);
    auto it = list.begin();
    for (std::size_t b = 0; b < blocks; ++b) {
      if (b % 2 == 0) {
        for (std::size_t k = 0; k < kListBlock && it != list.end(); ++k, ++it) entry(w, *it);
        continue;
      }
      skip(it, kListBlock);
      tslot& slot = slots[(b / 2) % 2];
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return slot.full || failure; });
        if (failure) break;
      }
      f.put(slot.text);
      {
        std::lock_guard lock(m);
        slot.full = false;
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
