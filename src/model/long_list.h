// Writing a long list of the model text by several threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "common/in_order.h"
#include "common/split_sizes.h"
#include "common/tuning.h"
#include "model/writer.h"

// How many threads format a long list, the calling one included: as the
// tuning says, else as many as the budget gives, at most kMostListWriters.
inline unsigned list_writer_count() {
  if (unsigned n = tuning().list_writers; n != 0) return n;
  return std::clamp(thread_budget(), 1u, kMostListWriters);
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
// buffers into `f` in block order whenever the next one is ready
// (common/in_order.h).  The calling thread also does the writing (the
// kernel's copy of every byte), so blocks go to whichever thread is free
// rather than to each in turn.  `entry` is called from every thread.
template <class L, class E>
void print_long_list(tsink& f, const L& list, E&& entry) {
  const std::size_t n = list.size();
  if (n < kListSharedFrom) {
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
  if (writers == 1) {
    tufm_writer w(f);
    Cursor c(list);
    for (std::size_t b = 0; b < blocks; ++b) c.format(b, w, entry);
    return;
  }
  // Each thread walks the list forward with a cursor of its own.
  tin_order<std::string> order(blocks, {.threads = writers, .window = 2 * std::size_t{writers}});
  order.run([&] { return Cursor(list); },
            [&](Cursor& c, std::size_t b, std::string& text) {
              text.clear();
              tsink sink(text);
              tufm_writer w(sink);
              c.format(b, w, entry);
            },
            [&](std::size_t, std::string& text) {
              f.put(text);
              return true;
            });
}
