#include "model/section_split.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "model/zst_file.h"

namespace {

constexpr std::uint64_t kBlock = std::uint64_t{1} << 20;
constexpr std::size_t kKeyRoom = 8;  // "$", the longest key and ":"

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// Whether p (a "$" after a line end) starts "KEY:" within [p, end).
bool starts_section(const char* p, const char* end) {
  const char* q = p + 1;
  while (q < end && q - p <= 6 && is_upper(*q)) ++q;
  return q > p + 1 && q < end && *q == ':';
}

class tblock_reader {
 public:
  // A compressed file is read as its text, through its frame list.
  explicit tblock_reader(const std::string& fname) : fd_(::open(fname.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0 || !zst_file(fd_)) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !index_.read(fd_, static_cast<std::uint64_t>(st.st_size))) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    zst_ = std::make_unique<tzst_input>(fd_);
  }
  ~tblock_reader() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  // The section starts of [from, to) of the file (from >= 1), in order;
  // the byte before `from` and up to kKeyRoom bytes past `to` are looked at.
  bool starts(std::uint64_t from, std::uint64_t to, std::vector<std::uint64_t>& found) {
    const std::uint64_t at = from - 1;
    std::size_t n = 0;
    if (!read(at, static_cast<std::size_t>(to - at) + kKeyRoom, n)) return false;
    const char* b = buf_.data();
    const char* end = b + n;
    const char* limit = b + std::min<std::size_t>(n, static_cast<std::size_t>(to - at));
    for (const char* p = b + 1; p < limit; ++p) {
      p = static_cast<const char*>(std::memchr(p, '$', static_cast<std::size_t>(limit - p)));
      if (p == nullptr) break;
      if (p[-1] == '\n' && starts_section(p, end)) found.push_back(at + static_cast<std::uint64_t>(p - b));
    }
    return true;
  }

  // Up to `size` bytes from byte `at` into buf_; `n` of them were there.
  bool read(std::uint64_t at, std::size_t size, std::size_t& n) {
    buf_.resize(size);
    n = 0;
    if (zst_) {
      if (at >= index_.text_size()) return true;
      const tzst_index::tframe& fr = index_.frame_of(at);
      zst_->start(fr.at, fr.text_at, at);
      while (n < buf_.size()) {
        const long r = zst_->read(buf_.data() + n, buf_.size() - n);
        if (r < 0) return false;
        if (r == 0) break;
        n += static_cast<std::size_t>(r);
      }
      return true;
    }
    while (n < buf_.size()) {
      ssize_t r = ::pread(fd_, buf_.data() + n, buf_.size() - n, static_cast<off_t>(at + n));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return false;
      if (r == 0) break;
      n += static_cast<std::size_t>(r);
    }
    return true;
  }
  const std::vector<char>& bytes() const { return buf_; }

 private:
  int fd_;
  tzst_index index_;
  std::unique_ptr<tzst_input> zst_;
  std::vector<char> buf_;
};

}  // namespace

std::uint64_t find_section_split(const std::string& fname, std::uint64_t size, std::uint64_t near) {
  tblock_reader rd(fname);
  if (!rd.ok() || size < 2) return 0;
  const std::uint64_t mid = std::clamp<std::uint64_t>(near, 1, size - 1);
  std::uint64_t below = mid, above = mid;  // [below, above) is searched
  std::uint64_t best = 0, best_gap = UINT64_MAX;
  std::vector<std::uint64_t> found;
  while (below > 1 || above < size) {
    // The nearer side first; a side stops at its first start.
    if (above < size && (above - mid <= mid - below || below <= 1)) {
      const std::uint64_t to = std::min(size, above + kBlock);
      found.clear();
      if (!rd.starts(above, to, found)) return 0;
      if (!found.empty() && found.front() - mid < best_gap) {
        best = found.front();
        best_gap = best - mid;
      }
      above = found.empty() ? to : size;
    } else {
      const std::uint64_t from = below > kBlock + 1 ? below - kBlock : 1;
      found.clear();
      if (!rd.starts(from, below, found)) return 0;
      if (!found.empty() && mid - found.back() < best_gap) {
        best = found.back();
        best_gap = mid - best;
      }
      below = found.empty() ? from : 1;
    }
    // Anything further than the best found is not wanted.
    if (best_gap != UINT64_MAX && above - mid > best_gap && mid - below > best_gap) break;
  }
  return best;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits from p, then `sep`; the position after `sep`, or null.
const char* digits_then(const char* p, const char* end, char sep) {
  const char* q = p;
  while (q < end && is_digit(*q)) ++q;
  return q > p && q < end && *q == sep ? q + 1 : nullptr;
}

// What kind of entry starts at p (after a ";"), judged from the text.
tentry_split::tkind entry_at(const char* b, const char* p, const char* end) {
  if (p - b < 2 || p[-1] != ';') return tentry_split::none;
  const char* q = digits_then(p, end, ',');
  if (q != nullptr) q = digits_then(q, end, '-');
  if (q == nullptr || q >= end) return tentry_split::none;
  if (p[-2] == '.' && (is_digit(*q) || *q == '.')) {
    // RO: ports with commas up to ".;"; MI and the sets of V have other ones.
    const char* r = q;
    while (r < end && (is_digit(*r) || *r == ',')) ++r;
    return r + 1 < end && r[0] == '.' && r[1] == ';' ? tentry_split::ro : tentry_split::none;
  }
  if (is_digit(p[-2]) || p[-2] == 'i') {
    const char* r = *q == 'i' ? q + 1 : q;
    while (r < end && is_digit(*r)) ++r;
    return r < end && r > q && *r == ';' ? tentry_split::delta : tentry_split::none;
  }
  return tentry_split::none;
}

}  // namespace

tentry_split find_entry_split(const std::string& fname, std::uint64_t size, std::uint64_t at) {
  constexpr std::size_t kWindow = std::size_t{1} << 16;
  if (size < 4 || at < 2 || at >= size) return {};
  const std::uint64_t from = at - 2;  // two bytes before `at` are looked at
  tblock_reader rd(fname);
  std::size_t n = 0;
  if (!rd.ok() || !rd.read(from, kWindow, n)) return {};
  const char* b = rd.bytes().data();
  const char* end = b + n;
  for (const char* p = b + 2; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    tentry_split::tkind k = entry_at(b, p + 1, end);
    if (k != tentry_split::none) return {k, from + static_cast<std::uint64_t>(p + 1 - b)};
  }
  return {};
}

std::vector<tentry_split> find_splits(const std::string& fname, std::uint64_t size, unsigned parts) {
  std::vector<tentry_split> splits;
  for (unsigned j = 1; j < parts; ++j) {
    const std::uint64_t at = size / parts * j + size % parts * j / parts;
    tentry_split s = find_entry_split(fname, size, at);
    if (s.kind == tentry_split::none) s.offset = find_section_split(fname, size, at);
    if (s.offset != 0 && (splits.empty() || s.offset > splits.back().offset)) splits.push_back(s);
  }
  return splits;
}
