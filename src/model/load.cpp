// The model reader's section loop.  A large file is shared between readers
// on several threads: the calling thread reads from the beginning, and each
// other reader from a split point to the next one (or to the end) into a
// model of its own.  A point is the start of an entry of RO or DELTA when it
// lies in one of those (they are most of a large model), else a section
// start (found by scanning for the "$" of a key line).  When a reader's own
// reading meets an entry of that section (a section) starting at exactly the
// next point, everything from there on would read the same as the next
// reader read it (an entry's reading depends only on the bytes from its
// start on, a section's on those from its "$" on), so the next reader's
// entries, sections, flags and transcript are taken instead of reading on,
// and in turn those of the reader after it when it ended at its own point.
// Otherwise (the point lay inside a string or comment, or reading stopped
// before it) the readers from there on are stopped and their work dropped.
#include <algorithm>
#include <exception>
#include <memory>
#include <ostream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "model/fields.h"
#include "model/reader.h"
#include "model/section_split.h"
#include "model/uua.h"

namespace {

std::atomic<std::uint64_t> split_threshold{std::uint64_t{32} << 20};
std::atomic<unsigned> split_parts{0};
std::atomic<std::uint64_t> shared{0};
std::atomic<std::uint64_t> shared_entries{0};
std::atomic<std::uint64_t> parts_taken{0};

// The reader of each field's type.
struct tvalue_reader {
  tufm_reader& rd;
  bool operator()(std::string& v) const { return rd.get_string(v); }
  bool operator()(telset& v) const { return rd.get_elset(v); }
  bool operator()(tgnames& v) const { return rd.get_gnames(v); }
  bool operator()(tidintmap& v) const { return rd.get_width(v); }
  bool operator()(tidsetmap& v) const { return rd.get_idsetmap(v); }
  bool operator()(tmi& v) const { return rd.get_mi(v); }
  bool operator()(tpairset& v) const { return rd.get_pairset(v); }
  bool operator()(tpairstrmap& v) const { return rd.get_pairstrmap(v); }
  bool operator()(tro& v) const { return rd.get_ro(v); }
  bool operator()(tdelta& v) const { return rd.get_delta(v); }
};

struct tload_state {
  std::array<bool, kFieldCount> read{};  // the last reading of the section succeeded
  std::array<bool, kFieldCount> met{};   // the section was met
  bool format_error = false;
};

// Reads sections until the input ends or a format error; or, when `stop_at`
// is not 0, until a section starts at that offset, its "$" read, or (with
// `entry`) an entry of that section starts there: then true.
bool read_sections(tscanner& sc, tuua& u, tload_state& st, std::ostream& out, std::uint64_t stop_at,
                   tentry_split::tkind entry = tentry_split::none) {
  tufm_reader rd(sc);
  if (entry != tentry_split::none) {
    rd.stop_entries_at(entry == tentry_split::ro ? tufm_reader::tlist::ro : tufm_reader::tlist::delta, stop_at);
    stop_at = 0;
  }
  bool at_dollar = false;  // an unknown section was skipped up to a "$"
  std::string key;
  while (!st.format_error && !sc.failed()) {
    int c = '$';
    if (!at_dollar) {
      c = rd.get_char();
      if (sc.failed()) break;
      if (c == '$' && stop_at != 0 && sc.offset() == stop_at + 1) return true;
    }
    at_dollar = false;
    if (c != '$' || !rd.get_token(key) || !rd.skip_char(':')) {
      st.format_error = true;
      break;
    }
    out << "parsing token: " << key << '\n';
    int k = field_position(key);
    if (k < 0) {
      at_dollar = rd.skip_set();
      continue;
    }
    st.met[k] = true;
    st.read[k] = visit_field(k, tvalue_reader{rd}, u);
    if (rd.stopped()) return true;
    if (!st.read[k]) st.format_error = true;
  }
  return false;
}

constexpr int kRO = field_position("RO"), kDELTA = field_position("DELTA");
static_assert(kRO >= 0 && kDELTA >= 0);

// A reader of one part of the file, on its own thread: from a split to the
// next one (or to the end).
class tpart_reader {
 public:
  // From a section start, or from an entry of RO or DELTA; `to.offset` 0
  // reads to the end.  False when no thread can be had.
  bool start(const std::string& fname, tentry_split from, tentry_split to) {
    if (!sc_.open(fname, from.offset)) return false;
    sc_.stop_when(&stop_);
    entry_ = from.kind;
    try {
      thread_ = std::thread([this, to] {
        try {
          if (entry_ != tentry_split::none && !read_entries(to)) return;
          stopped_ = read_sections(sc_, part_, st_, transcript_, to.offset, to.kind);
        } catch (...) {
          failure_ = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }
  ~tpart_reader() {
    stop();
    drop();
  }

  // Asks the reading to end soon; drop() then waits for it.
  void stop() { stop_.store(true); }
  // Stops the reading and forgets it.
  void drop() {
    if (!thread_.joinable()) return;
    stop();
    thread_.join();
  }
  bool started() const { return thread_.joinable(); }
  // Whether the reading ended at its `to` (valid after take()).
  bool stopped() const { return stopped_; }
  tentry_split::tkind entry() const { return entry_; }

  // Waits for the reading and moves its entries, sections, flags and
  // transcript over, as read after what `u` and `st` hold.  Returns whether
  // a read failed.
  bool take(tuua& u, tload_state& st, std::ostream& out) {
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    // The entries are handed over (their blocks taken over, or freed as
    // they empty), so that the two never hold the section twice.
    u.RO.append(std::move(ro_));
    u.DELTA.append(std::move(delta_));
    if (entry_ != tentry_split::none) {
      const int k = entry_ == tentry_split::ro ? kRO : kDELTA;
      st.read[k] = entries_read_;
      if (!entries_read_ && !stopped_) st.format_error = true;
    }
    out << transcript_.view();
    for (std::size_t k = 0; k < kFieldCount; ++k) {
      if (!st_.met[k]) continue;
      visit_field(
          static_cast<int>(k),
          [](auto& to, auto& from) {
            to = std::move(from);
            return true;
          },
          u, part_);
      st.met[k] = true;
      st.read[k] = st_.read[k];
    }
    st.format_error = st.format_error || st_.format_error;
    return sc_.read_error();
  }

 private:
  // The rest of the section the reading starts in, unless it stops at `to`
  // first (then stopped_); false when it failed or stopped.
  bool read_entries(tentry_split to) {
    tufm_reader rd(sc_);
    if (to.kind != tentry_split::none) {
      rd.stop_entries_at(to.kind == tentry_split::ro ? tufm_reader::tlist::ro : tufm_reader::tlist::delta, to.offset);
    }
    entries_read_ = entry_ == tentry_split::ro ? rd.read_ro_entries(ro_) : rd.read_delta_entries(delta_);
    stopped_ = rd.stopped();
    return entries_read_;
  }

  tentry_split::tkind entry_ = tentry_split::none;
  tro ro_;  // the entries of the section it starts in
  tdelta delta_;
  bool entries_read_ = false;
  bool stopped_ = false;
  tscanner sc_;
  tuua part_;
  tload_state st_;
  std::ostringstream transcript_;
  std::atomic<bool> stop_{false};
  std::exception_ptr failure_;
  std::thread thread_;
};

constexpr unsigned kMaxParts = 8;
constexpr std::uint64_t kPartBytes = std::uint64_t{16} << 20;  // the least a reader is given

// How many readers share a file of `size` bytes.
unsigned parts_for(std::uint64_t size) {
  if (size < split_threshold.load()) return 1;
  if (unsigned n = split_parts.load(); n != 0) return n;
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  const std::uint64_t by_size = std::max<std::uint64_t>(2, size / kPartBytes);
  return static_cast<unsigned>(std::min<std::uint64_t>({kMaxParts, cores, by_size}));
}

}  // namespace

void set_split_threshold(std::uint64_t bytes) { split_threshold.store(bytes); }
void set_split_parts(unsigned parts) { split_parts.store(parts); }
std::uint64_t shared_loads() { return shared.load(); }
std::uint64_t shared_entry_loads() { return shared_entries.load(); }
std::uint64_t shared_parts() { return parts_taken.load(); }

terr tuua::LoadFormalUUA(const std::string& fname, std::ostream& out) {
  tscanner sc;
  if (!sc.open(fname)) return ERR_OPEN;

  tload_state st;
  bool read_error = false;
  std::vector<tentry_split> splits;
  if (unsigned parts = parts_for(sc.file_size()); parts > 1) splits = find_splits(fname, sc.file_size(), parts);
  // Reader i reads from split i to split i + 1.  They are started from the
  // last one back, so that where a thread cannot be had the reader before
  // it reads on to the end.
  std::vector<std::unique_ptr<tpart_reader>> readers(splits.size());
  std::size_t chain = splits.size();  // the readers that are taken in turn
  for (std::size_t i = splits.size(); i-- > 0;) {
    readers[i] = std::make_unique<tpart_reader>();
    const tentry_split to = i + 1 < chain ? splits[i + 1] : tentry_split{};
    if (!readers[i]->start(fname, splits[i], to)) {
      for (std::size_t j = i; j < chain; ++j) readers[j]->stop();
      chain = i;
    }
  }
  const tentry_split first = chain > 0 ? splits[0] : tentry_split{};
  std::size_t taken = 0;
  if (read_sections(sc, *this, st, out, first.offset, first.kind)) {
    // Each reader that ended at its split hands over to the next one.
    do {
      read_error = readers[taken]->take(*this, st, out) || read_error;
    } while (readers[taken++]->stopped() && taken < chain);
    parts_taken.fetch_add(taken);
    shared.fetch_add(1);
    if (first.kind != tentry_split::none) shared_entries.fetch_add(1);
  }
  for (auto& r : readers) {
    if (r) r->stop();
  }
  readers.clear();

  // A file that opens but cannot be read (a read fails, not at the end of
  // the input) counts as one that cannot be opened.
  if (sc.read_error() || read_error) return ERR_OPEN;
  if (st.format_error) return ERR_FORMAT;
  for (bool r : st.read) {
    if (!r) return ERR_INCOMPLETE;
  }
  return ERR_OK;
}
