// Which entries of a flat base are erased, with the next and previous live
// entry found in O(log64 n).
//
// Level 0 holds a bit per entry (1: erased); a bit of level k + 1 is set when
// the word of level k below it is all ones.  Finding the next live entry
// looks at one word per level on the way up and one on the way down, so
// erasing entries from the front one by one and asking for the first live
// one each time stays linear overall.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ufm_flat {

class tdead_bits {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  bool empty() const { return count_ == 0; }
  std::size_t count() const { return count_; }

  void clear() {
    levels_.clear();
    levels_.shrink_to_fit();
    count_ = 0;
  }

  // Covers entries [0, n): new entries are live.
  void cover(std::size_t n) {
    if (levels_.empty()) levels_.emplace_back();
    const std::size_t words = (n + 63) / 64;
    if (levels_[0].size() < words) levels_[0].resize(words, 0);
    for (std::size_t l = 0; levels_[l].size() > kTop; ++l) {
      const std::vector<std::uint64_t>& below = levels_[l];
      const std::size_t up = (below.size() + 63) / 64;
      if (l + 1 < levels_.size()) {
        if (levels_[l + 1].size() < up) levels_[l + 1].resize(up, 0);
        continue;
      }
      std::vector<std::uint64_t> top(up, 0);
      for (std::size_t x = 0; x < below.size(); ++x)
        if (below[x] == ~std::uint64_t{0}) top[x >> 6] |= std::uint64_t{1} << (x & 63);
      levels_.push_back(std::move(top));
    }
  }

  bool test(std::size_t i) const { return count_ != 0 && (levels_[0][i >> 6] >> (i & 63) & 1) != 0; }

  // Entry i (covered) is erased.
  void set(std::size_t i) {
    ++count_;
    for (std::size_t l = 0; l < levels_.size(); ++l, i >>= 6) {
      std::uint64_t& w = levels_[l][i >> 6];
      w |= std::uint64_t{1} << (i & 63);
      if (w != ~std::uint64_t{0}) return;
    }
  }

  // Entry i (erased) is live again.
  void reset(std::size_t i) {
    --count_;
    for (std::size_t l = 0; l < levels_.size(); ++l, i >>= 6) {
      std::uint64_t& w = levels_[l][i >> 6];
      const bool was_full = w == ~std::uint64_t{0};
      w &= ~(std::uint64_t{1} << (i & 63));
      if (!was_full) return;
    }
  }

  // The first live entry at i or after, or `kNone` past the covered ones.
  std::size_t next_live(std::size_t i) const {
    if (count_ == 0) return i;
    // Mostly the entry itself is live: a branch, so that a walk does not
    // wait for the bit before it goes on; else mostly the answer is in the
    // entry's own word.
    const std::vector<std::uint64_t>& v = levels_[0];
    if (const std::size_t w = i >> 6; w < v.size()) {
      const std::uint64_t word = v[w];
      if (((word >> (i & 63)) & 1) == 0) return i;
      const std::uint64_t m = ~word & (~std::uint64_t{0} << (i & 63));
      if (m != 0) return w * 64 + static_cast<std::size_t>(std::countr_zero(m));
    }
    return next_zero(0, i);
  }
  // The last live entry before i, or `kNone`.
  std::size_t prev_live(std::size_t i) const {
    if (count_ == 0) return i == 0 ? kNone : i - 1;
    return prev_zero(0, i);
  }

 private:
  static constexpr std::size_t kTop = 8;  // words of the top level, scanned in turn

  std::size_t next_zero(std::size_t l, std::size_t pos) const {
    const std::vector<std::uint64_t>& v = levels_[l];
    std::size_t w = pos >> 6;
    if (w >= v.size()) return kNone;
    const std::uint64_t m = ~v[w] & (~std::uint64_t{0} << (pos & 63));
    if (m != 0) return w * 64 + static_cast<std::size_t>(std::countr_zero(m));
    std::size_t nw = kNone;
    if (l + 1 == levels_.size()) {
      for (std::size_t x = w + 1; x < v.size(); ++x) {
        if (v[x] != ~std::uint64_t{0}) {
          nw = x;
          break;
        }
      }
    } else {
      nw = next_zero(l + 1, w + 1);
    }
    if (nw == kNone || nw >= v.size()) return kNone;
    return nw * 64 + static_cast<std::size_t>(std::countr_one(v[nw]));
  }

  std::size_t prev_zero(std::size_t l, std::size_t pos) const {
    if (pos == 0) return kNone;
    const std::vector<std::uint64_t>& v = levels_[l];
    const std::size_t p = pos - 1;
    const std::size_t w = p >> 6;
    if (w >= v.size()) return p;  // beyond the covered words: live
    const std::uint64_t m = ~v[w] & (~std::uint64_t{0} >> (63 - (p & 63)));
    if (m != 0) return w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(m));
    std::size_t pw = kNone;
    if (l + 1 == levels_.size()) {
      for (std::size_t x = w; x-- > 0;) {
        if (v[x] != ~std::uint64_t{0}) {
          pw = x;
          break;
        }
      }
    } else {
      pw = prev_zero(l + 1, w);
    }
    if (pw == kNone) return kNone;
    return pw * 64 + 63 - static_cast<std::size_t>(std::countl_zero(~v[pw]));
  }

  std::vector<std::vector<std::uint64_t>> levels_;
  std::size_t count_ = 0;
};

}  // namespace ufm_flat
