// Writer of the model text format: two comment lines, then all 31 sections in
// the order of model/fields.h, each "$KEY: value" on its own line followed by
// an empty line, every value in canonical form without white space.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "common/file_output.h"
#include "model/types.h"
#include "model/zst_file.h"

class tuua;
class tufm_writer;

// The paths of a model kept outside its RO while the model is written (the
// loop cutting keeps the paths it changes and adds to itself).
class tro_source {
 public:
  virtual ~tro_source() = default;
  // Writes every entry of RO in RO order through tufm_writer::print_ro_entry
  // (the list's closing full stop is the caller's).
  virtual void print_ro(tufm_writer& w) = 0;
};

// Buffered output to a file descriptor or a stream; remembers a failed write.
// A long file goes out through tfile_output: call finish() at its end.
class tsink {
 public:
  // With `compress`, the file is written compressed (model/zst_file.h).
  explicit tsink(int fd, bool compress = false) : file_(std::make_unique<tfile_output>(fd)) {
    if (compress) zst_ = std::make_unique<tzst_output>(*file_);
  }
  explicit tsink(std::ostream& os) : os_(&os) {}
  // Appends to `s`.
  explicit tsink(std::string& s) : str_(&s) {}
  tsink(const tsink&) = delete;
  tsink& operator=(const tsink&) = delete;
  ~tsink() { finish(); }

  void put(char c) {
    if (n_ == kSize) flush();
    buf_[n_++] = c;
  }
  void put(std::string_view s) {
    if (s.size() > kSize - n_) {
      flush();
      if (s.size() > kSize) {
        write_out(s.data(), s.size());
        return;
      }
    }
    std::memcpy(buf_.get() + n_, s.data(), s.size());
    n_ += s.size();
  }
  void num(long long v) {
    if (kSize - n_ < 24) flush();
    n_ = static_cast<std::size_t>(num(buf_.get() + n_, v) - buf_.get());
  }
  // Room for at least n bytes (n at most 1 KiB): write them at the returned
  // pointer, then commit() the end of what was written.
  char* reserve(std::size_t n) {
    if (kSize - n_ < n) flush();
    return buf_.get() + n_;
  }
  void commit(char* end) { n_ = static_cast<std::size_t>(end - buf_.get()); }
  // Decimal digits of v at p (at least 24 bytes of room); returns their
  // end.  The model's numbers are identifiers and distances below 2^32:
  // those below 65536 (the ports and distances of nearly every model) are
  // copied whole from a table, eight bytes at a time, the others made two
  // digits at a time, anything else by to_chars.
  static char* num(char* p, long long v) {
    if (v < 0 || v > 0xFFFFFFFFLL) return std::to_chars(p, p + 24, v).ptr;
    return num32(p, static_cast<std::uint32_t>(v));
  }
  static char* num32(char* p, std::uint32_t v) {
    if (v < kSmallNumbers) {
      // The digits in the first bytes of the entry, their count in the last.
      const std::array<char, 8>& t = small_numbers()[v];
      std::memcpy(p, t.data(), 8);
      return p + t[7];
    }
    static constexpr char kPairs[] =
        "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
        "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
    int n = 1;
    for (std::uint32_t t = v; t >= 10; t /= 10) ++n;
    char* end = p + n;
    char* q = end;
    while (v >= 100) {
      const std::uint32_t r = (v % 100) * 2;
      v /= 100;
      *--q = kPairs[r + 1];
      *--q = kPairs[r];
    }
    if (v >= 10) {
      *--q = kPairs[v * 2 + 1];
      *--q = kPairs[v * 2];
    } else {
      *--q = static_cast<char>('0' + v);
    }
    return end;
  }

  static constexpr std::uint32_t kSmallNumbers = 65536;
  using tsmall_numbers = std::array<std::array<char, 8>, kSmallNumbers>;
  // The table, made at its first use (half a megabyte, about a millisecond).
  static const tsmall_numbers& small_numbers() {
    static const tsmall_numbers table = make_small_numbers();
    return table;
  }
  static tsmall_numbers make_small_numbers();

  void flush() {
    write_out(buf_.get(), n_);
    n_ = 0;
  }
  // Flushes, and waits until a file has all of its bytes.
  void finish() {
    flush();
    if (zst_ && !failed_ && !zst_->finish()) failed_ = true;
    zst_.reset();
    if (file_ && !file_->finish()) failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kSize = std::size_t{1} << 20;
  void write_out(const char* p, std::size_t n);

  std::unique_ptr<tfile_output> file_;
  std::unique_ptr<tzst_output> zst_;  // before file_, when compressed
  std::ostream* os_ = nullptr;
  std::string* str_ = nullptr;
  std::unique_ptr<char[]> buf_ = std::make_unique_for_overwrite<char[]>(kSize);  // not zeroed
  std::size_t n_ = 0;
  bool failed_ = false;
};

class tufm_writer {
 public:
  explicit tufm_writer(tsink& out) : f(out) {}
  tsink& sink() { return f; }

  // The model; its RO from `ro` when that is given.
  void print_uua(const tuua& u, tro_source* ro = nullptr);

  static std::string format_str(std::string_view str);
  void print_str(std::string_view str);  // format_str, written directly
  void print_elset(const telset& elset);
  void print_gnames(const tgnames& gnames);
  void print_idsetmap(const tidsetmap& idsetmap);
  void print_pairset(const tpairset& pairset);
  void print_pairstrmap(const tpairstrmap& pm);
  void print_ro(const tro& ro);
  // One entry of RO: "a,b-p,q,.;".
  void print_ro_entry(const tpair& key, const tid* b, const tid* e) {
    print_ro_entry_by(key, [&](auto&& put) {
      for (; b != e; ++b) put(*b);
    });
  }
  // The same for ports that `ports(put)` hands to `put` one by one.
  template <class F>
  void print_ro_entry_by(const tpair& key, F&& ports) {
    pair(key);
    f.put('-');
    ports([this](tid p) { num_sep(p, ','); });
    f.put(".;");
  }
  void print_delta(const tdelta& delta);
  void print_delta_entry(const tpair& p, std::int32_t d) {
    char* q = f.reserve(48);
    q = tsink::num(q, p.f);
    *q++ = ',';
    q = tsink::num(q, p.s);
    *q++ = '-';
    if (d == kNoPath)
      *q++ = 'i';
    else
      q = tsink::num(q, d);
    *q++ = ';';
    f.commit(q);
  }
  void print_mi(const tmi& mi);
  void print_width(const tidintmap& width);

 private:
  void pair(const tpair& p) {
    char* q = f.reserve(32);
    q = tsink::num(q, p.f);
    *q++ = ',';
    f.commit(tsink::num(q, p.s));
  }
  // "n" followed by `sep`.
  void num_sep(long long n, char sep) {
    char* q = tsink::num(f.reserve(32), n);
    *q++ = sep;
    f.commit(q);
  }
  tsink& f;
};
