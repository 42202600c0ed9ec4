// An array that only grows at its end, in blocks that never move.
//
// The sorted base of a flat relation holds tens of millions of entries on
// large models.  A std::vector would copy them at every doubling and hold
// the old and the new array at once; here the first block grows by doubling
// while the array is small; from kBlock entries on, each new block has
// kBlock entries (whole huge pages) and stays where it is.  Element i lives
// in block i / kBlock at i % kBlock, so indexing is a shift and a mask.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "flat/huge_blocks.h"

namespace ufm_flat {

template <class T>
class tchunked_array {
 public:
  // A power of two entries that fill whole huge pages: 2 MiB times the odd
  // factor of the entry's size.
  static constexpr std::size_t kShift = [] {
    std::size_t s = 21;
    for (std::size_t z = sizeof(T); z % 2 == 0 && s > 4; z /= 2) --s;
    return s;
  }();
  static constexpr std::size_t kBlock = std::size_t{1} << kShift;
  static constexpr std::size_t kMask = kBlock - 1;

  tchunked_array() = default;
  tchunked_array(const tchunked_array& o) {
    reserve_first(std::min(o.size_, kBlock));
    for (std::size_t i = 0; i < o.size_; ++i) emplace_back(o[i]);
  }
  tchunked_array(tchunked_array&& o) noexcept
      : blocks_(std::move(o.blocks_)),
        size_(std::exchange(o.size_, 0)),
        first_cap_(std::exchange(o.first_cap_, 0)),
        capacity_(std::exchange(o.capacity_, 0)) {
    o.blocks_.clear();
  }
  tchunked_array& operator=(tchunked_array o) noexcept {
    swap(o);
    return *this;
  }
  ~tchunked_array() { clear(); }

  void swap(tchunked_array& o) noexcept {
    blocks_.swap(o.blocks_);
    std::swap(size_, o.size_);
    std::swap(first_cap_, o.first_cap_);
    std::swap(capacity_, o.capacity_);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) { return blocks_[i >> kShift][i & kMask]; }
  const T& operator[](std::size_t i) const { return blocks_[i >> kShift][i & kMask]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  template <class... A>
  T& emplace_back(A&&... a) {
    if (size_ == capacity()) grow();
    T* p = &(*this)[size_];
    std::construct_at(p, std::forward<A>(a)...);
    ++size_;
    return *p;
  }

  // Destroys element i and builds a new one in its place.
  template <class... A>
  T& rebuild(std::size_t i, A&&... a) {
    T* p = &(*this)[i];
    std::destroy_at(p);
    std::construct_at(p, std::forward<A>(a)...);
    return *p;
  }

  void clear() {
    for (std::size_t i = 0; i < size_; ++i) std::destroy_at(&(*this)[i]);
    for (std::size_t b = 0; b < blocks_.size(); ++b)
      if (blocks_[b] != nullptr) release(blocks_[b], b == 0 ? first_cap_ : kBlock);
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
    first_cap_ = 0;
    capacity_ = 0;
  }

  // Hands each element, in order, to f as an rvalue and frees each block
  // once it is passed: the array is empty afterwards, and never held twice.
  template <class F>
  void drain(F&& f) {
    for (std::size_t i = 0; i < size_; ++i) {
      T* p = &(*this)[i];
      f(std::move(*p));
      std::destroy_at(p);
      const std::size_t b = i >> kShift;
      if (((i + 1) & kMask) == 0) {
        release(blocks_[b], b == 0 ? first_cap_ : kBlock);
        blocks_[b] = nullptr;
      }
    }
    size_ = 0;
    clear();  // the blocks not freed yet
  }

  // Takes over the blocks of `from` as they are.  Both arrays must consist
  // of whole blocks up to their last one: this one's size a multiple of
  // kBlock, and `from` at least kBlock long (so its first block is whole).
  void splice_back(tchunked_array&& from) {
    blocks_.insert(blocks_.end(), from.blocks_.begin(), from.blocks_.end());
    size_ += from.size_;
    capacity_ += from.capacity_;
    if (first_cap_ == 0) first_cap_ = from.first_cap_;
    from.blocks_.clear();
    from.size_ = 0;
    from.first_cap_ = 0;
    from.capacity_ = 0;
  }

  // Room for n elements in the first block (n at most kBlock), so that an
  // array of known size is filled without moving.
  void reserve_first(std::size_t n) {
    n = std::min(n, kBlock);
    if (blocks_.size() > 1 || n <= first_cap_) return;
    move_first(n);
  }

 private:
  std::size_t capacity() const { return capacity_; }

  static T* acquire(std::size_t n) { return static_cast<T*>(acquire_block(n * sizeof(T), alignof(T))); }
  static void release(T* p, std::size_t n) { release_block(p, n * sizeof(T), alignof(T)); }

  void move_first(std::size_t cap) {
    T* fresh = acquire(cap);
    if (!blocks_.empty()) {
      T* old = blocks_[0];
      for (std::size_t i = 0; i < size_; ++i) {
        std::construct_at(fresh + i, std::move(old[i]));
        std::destroy_at(old + i);
      }
      release(old, first_cap_);
      blocks_[0] = fresh;
    } else {
      blocks_.push_back(fresh);
    }
    first_cap_ = cap;
    capacity_ = cap;
  }

  void grow() {
    if (blocks_.size() <= 1 && first_cap_ < kBlock) {
      move_first(std::min(kBlock, std::max<std::size_t>(4, first_cap_ * 2)));
      return;
    }
    blocks_.push_back(acquire(kBlock));
    capacity_ += kBlock;
  }

  std::vector<T*> blocks_;
  std::size_t size_ = 0;
  std::size_t first_cap_ = 0;  // entries the first block has room for
  std::size_t capacity_ = 0;   // entries all blocks have room for
};

}  // namespace ufm_flat
