// The model reader's section loop.  A large file is shared between readers
// (the parts of an ordered hand-over, common/in_order.h): the calling thread
// reads from the beginning, and each other reader from a split point to the
// next one (or to the end) into a model of its own.  A point is the start of an entry of RO or DELTA when it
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
#include <atomic>
#include <memory>
#include <ostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "common/in_order.h"
#include "common/memory_limit.h"
#include "common/split_sizes.h"
#include "common/tuning.h"
#include "model/fields.h"
#include "model/reader.h"
#include "model/section_split.h"
#include "model/uua.h"

namespace {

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

// Where a reading failed: the offset the reader stood at, the section it
// read (-1: a section's key), and whether the input had ended.
struct tfailure {
  std::uint64_t offset = 0;
  int field = -1;
  bool at_end = false;
};

struct tload_state {
  std::array<bool, kFieldCount> read{};  // the last reading of the section succeeded
  std::array<bool, kFieldCount> met{};   // the section was met
  bool format_error = false;
  tfailure failure;  // the first failure, when format_error

  void fail(const tscanner& sc, int field) {
    if (!format_error) failure = {sc.offset(), field, sc.failed()};
    format_error = true;
  }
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
      st.fail(sc, -1);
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
    if (!st.read[k]) st.fail(sc, k);
  }
  return false;
}

constexpr int kRO = field_position("RO"), kDELTA = field_position("DELTA");
static_assert(kRO >= 0 && kDELTA >= 0);

// A reader of one part of the file: from a split to the next one (or to
// the end).
class tpart_reader {
 public:
  explicit tpart_reader(tentry_split from) : from_(from) {}

  // Opens the file at the part's start: from a section start, or from an
  // entry of RO or DELTA.  False when it cannot be had.
  bool open(const std::string& fname) {
    if (!sc_.open(fname, from_.offset)) return false;
    sc_.stop_when(&stop_);
    return true;
  }
  // Where the part ends; `to.offset` 0 reads to the end.
  void end_at(tentry_split to) { to_ = to; }
  // Reads the part.
  void read() {
    if (from_.kind != tentry_split::none && !read_entries()) return;
    stopped_ = read_sections(sc_, part_, st_, transcript_, to_.offset, to_.kind);
  }
  // Asks the reading to end soon.
  void stop() { stop_.store(true); }
  // Whether the reading ended at its `to` (valid after take()).
  bool stopped() const { return stopped_; }

  // Moves the reading's entries, sections, flags and transcript over, as
  // read after what `u` and `st` hold.  Returns whether a read failed;
  // `damage` gets what damaged compressed data the part met, if nothing
  // before it did.
  bool take(tuua& u, tload_state& st, std::ostream& out, std::string& damage) {
    if (damage.empty() && !st.format_error) damage = sc_.damage();
    // The entries are handed over (their blocks taken over, or freed as
    // they empty), so that the two never hold the section twice.
    u.RO.append(std::move(ro_));
    u.DELTA.append(std::move(delta_));
    if (from_.kind != tentry_split::none) {
      const int k = from_.kind == tentry_split::ro ? kRO : kDELTA;
      st.read[k] = entries_read_;
    }
    // The part's first failure comes after everything read before it.
    if (!st.format_error && st_.format_error) st.failure = st_.failure;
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
  bool read_entries() {
    tufm_reader rd(sc_);
    if (to_.kind != tentry_split::none) {
      rd.stop_entries_at(to_.kind == tentry_split::ro ? tufm_reader::tlist::ro : tufm_reader::tlist::delta, to_.offset);
    }
    entries_read_ = from_.kind == tentry_split::ro ? rd.read_ro_entries(ro_) : rd.read_delta_entries(delta_);
    stopped_ = rd.stopped();
    if (!entries_read_ && !stopped_) st_.fail(sc_, from_.kind == tentry_split::ro ? kRO : kDELTA);
    return entries_read_;
  }

  const tentry_split from_;
  tentry_split to_;
  tro ro_;  // the entries of the section it starts in
  tdelta delta_;
  bool entries_read_ = false;
  bool stopped_ = false;
  tscanner sc_;
  tuua part_;
  tload_state st_;
  std::ostringstream transcript_;
  std::atomic<bool> stop_{false};
};

// How many readers share a file of `size` bytes.
unsigned parts_for(std::uint64_t size) {
  const ttuning t = tuning();
  if (size < t.shared_read_from) return 1;
  if (t.readers != 0) return t.readers;
  const std::uint64_t by_size = std::max<std::uint64_t>(2, size / kReadPartBytes);
  return static_cast<unsigned>(std::min<std::uint64_t>({kMostReaders, thread_budget(), by_size}));
}

// What a section's entries look like, for the message of a failed reading.
struct tentry_text {
  std::string& to;
  bool operator()(const std::string&) const { return set("a double-quoted string"); }
  bool operator()(const telset&) const {
    return set("numbers greater than 0, each followed by \",\", and a closing \".\"");
  }
  bool operator()(const tgnames&) const { return set("entries NUMBER-\"TEXT\"; and a closing \".\""); }
  bool operator()(const tidintmap&) const { return set("entries NUMBER-WIDTH; and a closing \".\""); }
  bool operator()(const tidsetmap&) const { return set("entries NUMBER-NUMBER,...,.; and a closing \".\""); }
  bool operator()(const tmi&) const { return set("entries PORT,PORT-NUMBER=\"TEXT\",...,.; and a closing \".\""); }
  bool operator()(const tpairset&) const { return set("entries NUMBER,NUMBER; and a closing \".\""); }
  bool operator()(const tpairstrmap&) const { return set("entries NUMBER,NUMBER-\"TEXT\"; and a closing \".\""); }
  bool operator()(const tro&) const { return set("entries PORT,PORT-PORT,...,.; and a closing \".\""); }
  bool operator()(const tdelta&) const {
    return set("entries PORT,PORT-DISTANCE; (DISTANCE a number or i), and a closing \".\"");
  }
  bool set(const char* text) const {
    to = text;
    return true;
  }
};

// The line (from 1) of the byte at `offset`, the last line for the end of
// the file; 0 when the file cannot be read again that far.
std::uint64_t line_at(const std::string& fname, std::uint64_t offset, bool at_end) {
  tscanner sc;
  if (!sc.open(fname)) return 0;
  std::uint64_t line = 1;
  char last = 0;
  for (std::uint64_t i = 0; i < offset;) {
    const char* p = sc.peek();
    const char* e = sc.peek_end();
    if (p == e) {
      if (sc.get() == tscanner::kEnd) return at_end ? line - (last == '\n' ? 1 : 0) : 0;
      sc.unget();
      continue;
    }
    const auto n = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(e - p), offset - i));
    line += static_cast<std::uint64_t>(std::count(p, p + n, '\n'));
    last = p[n - 1];
    sc.advance_to(p + n);
    i += static_cast<std::uint64_t>(n);
  }
  return at_end && last == '\n' && line > 1 ? line - 1 : line;
}

// "line 12, section RO: expected ..." for a failure of reading `fname`.
std::string place_text(const std::string& fname, const tfailure& fl, const tuua& u) {
  const std::uint64_t line = line_at(fname, fl.offset, fl.at_end);
  std::string text = line != 0 ? "line " + std::to_string(line) : "byte " + std::to_string(fl.offset);
  if (fl.field < 0) {
    return text + (fl.at_end ? ": the file ends inside a section's key" : ": expected a section \"$KEY:\"");
  }
  text += ", section " + std::string(kFieldKeys[static_cast<std::size_t>(fl.field)]);
  if (fl.at_end) return text + ": the file ends inside the section";
  std::string entries;
  visit_field(fl.field, tentry_text{entries}, u);
  return text + ": expected " + entries;
}

}  // namespace

std::uint64_t shared_loads() { return shared.load(); }
std::uint64_t shared_entry_loads() { return shared_entries.load(); }
std::uint64_t shared_parts() { return parts_taken.load(); }

namespace {

// Reads the model file open in `sc` into `u` (LoadFormalUUA).
terr read_model(tuua& u, tscanner& sc, const std::string& fname, std::ostream& out) {
  tload_state st;
  bool read_error = false;
  std::string damage;  // of compressed data, in the first part that met it
  std::vector<tentry_split> splits;
  if (unsigned parts = parts_for(sc.file_size()); parts > 1) splits = find_splits(fname, sc.file_size(), parts);
  // Part 0 is the calling thread's own reading, into this model, up to the
  // first split; part i + 1 reader i's, from split i to split i + 1 (where
  // the file cannot be opened again at a split, the part before reads on
  // to the end).  Each part that ended at its split hands over to the next
  // one; the first that did not drops the rest.
  std::vector<std::unique_ptr<tpart_reader>> readers;
  for (const tentry_split& from : splits) {
    readers.push_back(std::make_unique<tpart_reader>(from));
    if (!readers.back()->open(fname)) {
      readers.pop_back();
      break;
    }
  }
  for (std::size_t i = 0; i + 1 < readers.size(); ++i) readers[i]->end_at(splits[i + 1]);
  const tentry_split first = readers.empty() ? tentry_split{} : splits[0];
  auto stop_all = [&] {
    for (auto& r : readers) r->stop();
  };
  bool first_stopped = false;  // part 0 ended at the first split
  std::size_t taken = 0;       // the readers taken over
  // Part 0 is made by the calling thread (common/in_order.h).
  tin_order<char> order(readers.size() + 1, {.window = readers.size() + 1});
  order.run([] { return 0; },
            [&](int, std::size_t i, char&) {
              if (i == 0) {
                first_stopped = read_sections(sc, u, st, out, first.offset, first.kind);
                damage = sc.damage();
              } else if (!order.dropped(i)) {
                readers[i - 1]->read();
              }
            },
            [&](std::size_t i, char&) {
              if (i > 0) {
                read_error = readers[i - 1]->take(u, st, out, damage) || read_error;
                ++taken;
              }
              const bool go = i == 0 ? first_stopped : readers[i - 1]->stopped();
              if (!go) stop_all();
              return go;
            });
  if (first_stopped) {
    parts_taken.fetch_add(taken);
    shared.fetch_add(1);
    if (first.kind != tentry_split::none) shared_entries.fetch_add(1);
  }
  readers.clear();

  // A file that opens but cannot be read (a read fails, not at the end of
  // the input) counts as one that cannot be opened.
  if (sc.read_error() || read_error) return ERR_OPEN;
  // Damaged compressed data ends the reading there, whatever the text read
  // up to it looked like.
  if (!damage.empty()) {
    note_format_place(damage);
    return ERR_FORMAT;
  }
  if (st.format_error) {
    note_format_place(place_text(fname, st.failure, u));
    return ERR_FORMAT;
  }
  std::string missing;
  for (std::size_t k = 0; k < kFieldCount; ++k) {
    if (!st.read[k]) missing += (missing.empty() ? "" : ", ") + std::string(kFieldKeys[k]);
  }
  if (missing.empty()) return ERR_OK;
  note_format_place((missing.find(',') == std::string::npos ? "section missing: " : "sections missing: ") + missing);
  return ERR_INCOMPLETE;
}

}  // namespace

terr tuua::LoadFormalUUA(const std::string& fname, std::ostream& out) {
  tscanner sc;
  if (!sc.open(fname)) return ERR_OPEN;
  // A model takes at least about a 64th of its text's size in memory (the
  // paths, most of a large model's text, take a quarter to a fortieth of
  // it as prefix trees): one that cannot fit stops before it is read.
  const std::uint64_t least = sc.file_size() / 64;
  const std::string what = "model reader: the model " + fname + " (" + size_text(sc.file_size()) + " of text)";
  if (!room_for(least)) throw no_room(what, least);
  // What runs out of memory on the way (past the checks of the big
  // relations) stops with the stage too.
  try {
    return read_model(*this, sc, fname, out);
  } catch (const std::bad_alloc&) {
    throw no_room(what, least);
  }
}
