/*
 * Packs text into separately compressed Zstandard frames and unpacks it again. When writing, text
 * gathers in a buffer, each full buffer joins a queue as a job, and workers or the calling thread
 * compress the jobs. The calling thread alone takes finished jobs from the queue's front and
 * writes them, so the file keeps the order of the text. finish() must come last, since it drains
 * the queue, joins the workers and writes the frame list. When reading, that list is checked
 * against the file, and a lookup in it gives the place from which decoding can start.
 */
#include "model/zst_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "common/file_output.h"
#include "common/thread_budget.h"
#include "common/tuning.h"

namespace {

// The frame list: a skippable frame of this magic, its payload of
// (compressed size, text size) for every frame as 32-bit numbers, then the
// frame count, a version (0) and kTag, all little-endian.
constexpr std::uint32_t kListMagic = 0x184D2A5E;
constexpr std::uint32_t kTag = 0x5A4D4655;  // "UFMZ"
// Frame count, version and tag, four bytes each.
constexpr std::size_t kListTail = 12;
constexpr std::size_t kInput = std::size_t{1} << 17;
// Upper limit for the workers alone; the calling thread compresses too and is not counted.
constexpr unsigned kMostCompressors = 8;

// Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the sign
// bit of an int. The bytes 5E 2A 4D 18 give 0x184D2A5E.
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// pread may deliver less than asked, so the loop goes on until n bytes are there. A file that ends
// earlier counts as a failure, like a read error.
bool pread_all(int fd, void* buf, std::size_t n, std::uint64_t at) {
  auto* b = static_cast<char*>(buf);
  for (std::size_t got = 0; got < n;) {
    ssize_t r = ::pread(fd, b + got, n - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// A compression context for the frames: every frame carries its text size
// and a checksum of its text, so that damaged data is found.
ZSTD_CCtx* new_cctx() {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  if (c == nullptr) return nullptr;
  // These settings stay with the context from one ZSTD_compress2 call to the next, so one setup
  // serves all frames made with it. tzst_index::read depends on the text size in the header.
  if (ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, kZstLevel)) ||
      ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1)) ||
      ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, 1))) {
    ZSTD_freeCCtx(c);
    return nullptr;
  }
  return c;
}

}  // namespace

bool zst_magic(const unsigned char* p, std::size_t n) {
  if (n < 4) return false;
  const std::uint32_t m = le32(p);
  // The mask ignores the low four bits, so the sixteen skippable magics 0x184D2A50 to 0x184D2A5F
  // all match, kListMagic among them.
  return m == ZSTD_MAGICNUMBER || (m & ZSTD_MAGIC_SKIPPABLE_MASK) == ZSTD_MAGIC_SKIPPABLE_START;
}

bool zst_file(int fd) {
  unsigned char b[4];
  return pread_all(fd, b, 4, 0) && zst_magic(b, 4);
}

bool zst_file(const std::string& fname) {
  const int fd = ::open(fname.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool z = zst_file(fd);
  ::close(fd);
  return z;
}

// The length test refuses a name that is nothing but ".zst".
bool zst_name(const std::string& fname) { return fname.size() > 4 && fname.ends_with(".zst"); }

bool tzst_index::read(int fd, std::uint64_t size) {
  frames_.clear();
  text_size_ = 0;
  unsigned char tail[kListTail];
  // A list without entries takes 8 bytes of header and 12 of tail. Refusing smaller files also
  // keeps size - kListTail from wrapping around.
  if (size < 8 + kListTail || !pread_all(fd, tail, kListTail, size - kListTail)) return false;
  if (le32(tail + 8) != kTag || le32(tail + 4) != 0) return false;
  const std::uint64_t n = le32(tail);
  // Three frames give 8 + 24 + 12 = 44 bytes. The count has 32 bits, so this cannot overflow 64,
  // and the test against the file size comes before the allocation that depends on it.
  const std::uint64_t list = 8 + 8 * n + kListTail;
  if (n == 0 || list > size) return false;
  std::vector<unsigned char> b(static_cast<std::size_t>(list));
  if (!pread_all(fd, b.data(), b.size(), size - list)) return false;
  // The size field of a skippable frame leaves out its own 8 header bytes: 36 for a list of 44.
  if (le32(b.data()) != kListMagic || le32(b.data() + 4) != list - 8) return false;
  std::uint64_t at = 0, text_at = 0;
  frames_.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint32_t csize = le32(b.data() + 8 + 8 * i), tsize = le32(b.data() + 12 + 8 * i);
    // Refusing zero sizes makes text_at rise strictly from frame to frame, which the binary search
    // in frame_of needs.
    if (csize == 0 || tsize == 0 || at + csize > size - list) return false;
    // Each frame must start there and give the text size listed.
    unsigned char head[18];  // the longest frame header
    const std::size_t h = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, csize));
    // The results for an unknown size and for an error are huge 64-bit values, so they cannot
    // equal the 32-bit tsize.
    if (!pread_all(fd, head, h, at) || ZSTD_getFrameContentSize(head, h) != tsize) return false;
    frames_.push_back({at, text_at});
    at += csize;
    text_at += tsize;
  }
  // The frames must fill the file exactly up to the list, with no gap between.
  if (at != size - list) {
    frames_.clear();
    return false;
  }
  text_size_ = text_at;
  return true;
}

// Finds the first frame that starts after the offset and steps back one. With frames at text 0,
// 100 and 200, offset 150 finds 200 and returns 100. The list must hold at least one frame.
const tzst_index::tframe& tzst_index::frame_of(std::uint64_t offset) const {
  auto it = std::upper_bound(frames_.begin(), frames_.end(), offset,
                             [](std::uint64_t o, const tframe& f) { return o < f.text_at; });
  return it == frames_.begin() ? frames_.front() : *(it - 1);
}

tzst_input::tzst_input(int fd) : fd_(fd), d_(ZSTD_createDCtx()), in_(new char[kInput]) {
  if (d_ == nullptr) throw std::bad_alloc();
}

tzst_input::~tzst_input() { ZSTD_freeDCtx(d_); }

// Can be called again to move elsewhere: the reset drops a half-decoded frame. offset must not be
// below text_at, as the difference is unsigned; text_at 100 and offset 150 leave 50 bytes to skip.
void tzst_input::start(std::uint64_t at, std::uint64_t text_at, std::uint64_t offset) {
  ZSTD_DCtx_reset(d_, ZSTD_reset_session_only);
  in_pos_ = in_len_ = 0;
  next_at_ = at;
  text_at_ = text_at;
  skip_ = offset - text_at;
  eof_ = in_frame_ = full_ = false;
  problem_.clear();
}

long tzst_input::read(char* p, std::size_t n) {
  // A frame can only be decoded from its beginning, so unwanted text is decoded into scratch space
  // and dropped. An end or error met on the way becomes the result of read().
  while (skip_ > 0) {
    char scratch[1 << 14];
    const long r = decode(scratch, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof scratch, skip_)));
    if (r <= 0) return r;
    skip_ -= static_cast<std::uint64_t>(r);
  }
  return decode(p, n);
}

long tzst_input::decode(char* p, std::size_t n) {
  for (;;) {
    // After a call that filled its output the decoder may still hold text, so that is fetched
    // before more input is read.
    if (in_pos_ == in_len_ && !eof_ && !full_) {
      ssize_t r;
      do {
        r = ::pread(fd_, in_.get(), kInput, static_cast<off_t>(next_at_));
      } while (r < 0 && errno == EINTR);
      if (r < 0) return -1;
      eof_ = r == 0;
      in_pos_ = 0;
      in_len_ = static_cast<std::size_t>(r);
      next_at_ += static_cast<std::uint64_t>(r);
    }
    if (in_pos_ == in_len_ && eof_ && !full_) {
      if (!in_frame_) return 0;
      problem_ = "the compressed file ends inside a frame, after " + std::to_string(text_at_) + " bytes of text";
      return -2;
    }
    ZSTD_inBuffer in{in_.get(), in_len_, in_pos_};
    ZSTD_outBuffer out{p, n, 0};
    const std::size_t r = ZSTD_decompressStream(d_, &out, &in);
    // Offset of the first input byte given to this call, taken before in_pos_ moves on. With
    // next_at_ and in_len_ both 131072 and in_pos_ 1000 it is 1000.
    const std::uint64_t place = next_at_ - (in_len_ - in_pos_);
    in_pos_ = in.pos;
    if (ZSTD_isError(r)) {
      problem_ = "the compressed data is damaged near byte " + std::to_string(place) + " of the file, after " +
                 std::to_string(text_at_) + " bytes of text (" + ZSTD_getErrorName(r) + ")";
      return -2;
    }
    // ZSTD_decompressStream returns 0 once a frame is decoded and all its text handed out.
    in_frame_ = r != 0;
    full_ = out.pos == n;
    text_at_ += out.pos;
    // A step can use input without giving text, as in a header or the skippable list. It goes
    // round again, because 0 would tell the caller that the file has ended.
    if (out.pos > 0) return static_cast<long>(out.pos);
  }
}

tzst_output::tzst_output(tfile_output& file)
    : file_(file),
      frame_size_(std::max<std::size_t>(1, std::min<std::size_t>(tuning().zst_frame, std::size_t{1} << 30))),
      most_workers_(std::min(kMostCompressors, thread_budget() - 1)) {
  // Two jobs for each compressing thread, the caller included: 7 workers give 16. This bounds the
  // text and frames held in memory.
  window_ = 2 * (std::size_t{most_workers_} + 1);
  current_.reserve(frame_size_);
}

tzst_output::~tzst_output() {
  stop_workers();
  ZSTD_freeCCtx(cctx_);
}

// closed_ is set under m_, so a worker cannot miss it between its test and its wait. An exception
// from one join becomes failed_ and the others are still joined. A second call finds no workers
// left.
void tzst_output::stop_workers() {
  {
    std::lock_guard lock(m_);
    closed_ = true;
  }
  cv_.notify_all();
  for (auto& w : workers_) {
    try {
      w->join();
    } catch (...) {
      failed_ = true;
    }
  }
  workers_.clear();
}

// failed_ is read without m_ because only the calling thread touches it; workers report through
// the job's own flag.
bool tzst_output::write(const char* p, std::size_t n) {
  while (n > 0 && !failed_) {
    const std::size_t k = std::min(n, frame_size_ - current_.size());
    current_.append(p, k);
    p += k;
    n -= k;
    if (current_.size() == frame_size_) push();
  }
  return !failed_;
}

void tzst_output::compress(tjob& job, ZSTD_CCtx*& cctx) noexcept {
  try {
    if (cctx == nullptr && (cctx = new_cctx()) == nullptr) throw std::bad_alloc();
    // The bound covers the worst case, so the output cannot run out of room; the surplus is given
    // back below, as frames may wait in the queue.
    job.frame.resize(ZSTD_compressBound(job.text.size()));
    const std::size_t r = ZSTD_compress2(cctx, job.frame.data(), job.frame.size(), job.text.data(), job.text.size());
    if (ZSTD_isError(r)) throw std::bad_alloc();
    job.frame.resize(r);
    job.frame.shrink_to_fit();
    // Only its size is wanted from here on.
    job.text_size = static_cast<std::uint32_t>(job.text.size());
    std::string().swap(job.text);
  } catch (...) {
    job.failed = true;
  }
}

void tzst_output::run() noexcept {
  ZSTD_CCtx* cctx = nullptr;
  std::unique_lock lock(m_);
  for (;;) {
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [](const tjob& j) { return !j.taken; });
    if (it == jobs_.end()) {
      // Tested only when no job is left to take, so queued jobs are still compressed after
      // closing.
      if (closed_) break;
      cv_.wait(lock);
      continue;
    }
    it->taken = true;
    tjob& job = *it;  // a deque keeps its elements in place while the caller only appends and pops done jobs
    lock.unlock();
    compress(job, cctx);
    lock.lock();
    job.done = true;
    // The caller and idle workers wait on the same condition, so waking just one could miss the
    // caller.
    cv_.notify_all();
  }
  lock.unlock();
  ZSTD_freeCCtx(cctx);
}

// Called and left with the lock held, which is released while compressing. False means that every
// queued job is already taken. No notification is needed, since only the caller waits for done
// jobs.
bool tzst_output::take_and_compress(std::unique_lock<std::mutex>& lock) {
  auto it = std::find_if(jobs_.begin(), jobs_.end(), [](const tjob& j) { return !j.taken; });
  if (it == jobs_.end()) return false;
  it->taken = true;
  tjob& job = *it;
  lock.unlock();
  compress(job, cctx_);
  lock.lock();
  job.done = true;
  return true;
}

void tzst_output::write_front(std::unique_lock<std::mutex>& lock) {
  // The job leaves the queue before the lock is released, so workers can go on during the file
  // write. Its worker no longer touches it once done is set.
  tjob job = std::move(jobs_.front());
  jobs_.pop_front();
  lock.unlock();
  if (job.failed || !file_.write(job.frame.data(), job.frame.size())) {
    failed_ = true;
  } else {
    sizes_.push_back(static_cast<std::uint32_t>(job.frame.size()));
    sizes_.push_back(job.text_size);
  }
  lock.lock();
}

void tzst_output::push() {
  std::unique_lock lock(m_);
  jobs_.push_back({});
  jobs_.back().text = std::move(current_);
  // A moved-from string has unspecified contents, so it is emptied explicitly.
  current_.clear();
  current_.reserve(frame_size_);
  // Another worker while jobs wait and the budget allows.
  if (workers_.size() < most_workers_) {
    auto w = std::make_unique<tlent_worker>();
    lock.unlock();
    if (w->start([this] { run(); }))
      workers_.push_back(std::move(w));
    else
      most_workers_ = static_cast<unsigned>(workers_.size());
    lock.lock();
  }
  cv_.notify_all();
  for (;;) {
    while (!jobs_.empty() && jobs_.front().done && !failed_) write_front(lock);
    // With a window of 16, push returns once at most 15 jobs are held. Until then the caller
    // compresses too, and waits only when others have taken all the jobs.
    if (jobs_.size() < window_ || failed_) break;
    if (!take_and_compress(lock)) cv_.wait(lock, [&] { return jobs_.front().done; });
  }
}

bool tzst_output::finish() {
  if (!current_.empty()) push();
  {
    std::unique_lock lock(m_);
    while (!jobs_.empty() && !failed_) {
      if (jobs_.front().done) {
        write_front(lock);
      } else if (!take_and_compress(lock)) {
        cv_.wait(lock, [&] { return jobs_.front().done; });
      }
    }
  }
  stop_workers();
  if (failed_) return false;
  std::string list;
  put32(list, kListMagic);
  // Each frame has two numbers of four bytes: 3 frames give 24 + 12 = 36, the value
  // tzst_index::read compares with.
  put32(list, static_cast<std::uint32_t>(4 * sizes_.size() + kListTail));
  for (std::uint32_t s : sizes_) put32(list, s);
  put32(list, static_cast<std::uint32_t>(sizes_.size() / 2));
  put32(list, 0);
  put32(list, kTag);
  // No list is written in this case, as tzst_index::read refuses a count of zero.
  if (sizes_.empty()) {
    // An empty text is one empty frame, so that the file is still a
    // Zstandard file.
    std::string frame(ZSTD_compressBound(0), '\0');
    // The caller may not have compressed anything yet. A context made here is kept in cctx_, so
    // the destructor frees it.
    ZSTD_CCtx* c = cctx_ != nullptr ? cctx_ : (cctx_ = new_cctx());
    const std::size_t r = c == nullptr ? 0 : ZSTD_compress2(c, frame.data(), frame.size(), "", 0);
    if (c == nullptr || ZSTD_isError(r)) return failed_ = true, false;
    return file_.write(frame.data(), r);
  }
  if (!file_.write(list.data(), list.size())) failed_ = true;
  return !failed_;
}
