#include "model/reader.h"

#include "common/memory_limit.h"

namespace {

// How often the reader of the big relations checks the memory limit, and
// the room it asks for: what the next entries and their indexes take.
constexpr std::size_t kPathsPerCheck = std::size_t{1} << 16;
constexpr std::uint64_t kPathRoom = std::uint64_t{16} << 20;

inline bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

inline bool is_sep(int c) { return c == '$' || c == ',' || c == '=' || c == '-' || c == ';' || c == ':' || c == '.'; }

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Canonical entries as the writer produces them ("12,34-5;"): numbers of at
// most nine digits, each directly followed by its separator.  These helpers
// read such an entry straight from the buffer and give up, consuming
// nothing, on anything else; the general readers then take over.
constexpr std::ptrdiff_t kFastRoom = 64;  // longer than any canonical entry

inline bool fast_num(const char*& p, std::int32_t& v) {
  const char* q = p;
  v = 0;
  while (is_digit(static_cast<unsigned char>(*q)) && q - p < 9) v = v * 10 + (*q++ - '0');
  if (q == p) return false;
  p = q;
  return true;
}

inline bool fast_id(const char*& p, tid& v, char sep) {
  if (!fast_num(p, v) || v <= 0 || *p != sep) return false;
  ++p;
  return true;
}

}  // namespace

int tufm_reader::get_char() {
  // Fast path: the next significant byte is in the buffer and no comment
  // stands before it.
  const char* p = f.peek();
  const char* e = f.peek_end();
  while (p < e && is_space(static_cast<unsigned char>(*p))) ++p;
  if (p < e && *p != '#') {
    f.advance_to(p + 1);
    return static_cast<unsigned char>(*p);
  }
  for (;;) {
    int c = f.get();
    while (is_space(c)) c = f.get();
    if (c == tscanner::kEnd) return kEndMark;
    if (c != '#') return c;
    do {
      c = f.get();
    } while (c != tscanner::kEnd && c != '\n');
  }
}

bool tufm_reader::skip_char(int chr) {
  const char* p = f.peek();
  const char* e = f.peek_end();
  while (p < e && is_space(static_cast<unsigned char>(*p))) ++p;
  if (p < e && *p != '#') {
    // The white space is consumed either way; the byte only when it matches.
    if (static_cast<unsigned char>(*p) == chr) {
      f.advance_to(p + 1);
      return true;
    }
    f.advance_to(p);
    return false;
  }
  int c = get_char();
  if (c == chr && !f.failed()) return true;
  f.unget();
  return false;
}

bool tufm_reader::get_token(std::string& token) {
  token.clear();
  int c = get_char();
  if (f.failed() || c == kEndMark || is_sep(c)) {
    f.unget();
    return false;
  }
  for (;;) {
    token.push_back(static_cast<char>(c));
    c = f.get();
    if (c == tscanner::kEnd) return false;
    if (is_sep(c)) {
      f.unget();
      return true;
    }
  }
}

tufm_reader::tnumtok tufm_reader::get_numtok() {
  tnumtok t;
  // Fast path: a plain run of at most nine digits directly followed by its
  // separator, all in the buffer.
  {
    const char* p = f.peek();
    const char* e = f.peek_end();
    while (p < e && is_space(static_cast<unsigned char>(*p))) ++p;
    const char* q = p;
    std::int32_t v = 0;
    while (q < e && q - p < 9 && is_digit(static_cast<unsigned char>(*q))) {
      v = v * 10 + (*q - '0');
      ++q;
    }
    if (q > p && q < e && is_sep(static_cast<unsigned char>(*q))) {
      f.advance_to(q);
      t.read = true;
      t.isnum = true;
      t.value = v;
      return t;
    }
  }
  int c = get_char();
  if (f.failed() || c == kEndMark || is_sep(c)) {
    f.unget();
    return t;
  }
  // The token is converted as "%d" converts it: an optional plus sign, then
  // at least one digit; whatever follows the digits is ignored.  A value out
  // of the 32-bit range is no number.
  const bool first_i = c == 'i';
  std::size_t len = 1;  // bytes of the token consumed so far
  int x = c;
  if (x == '+') {
    x = f.get();
    ++len;
  }
  std::int64_t v = 0;
  bool digits = false;
  bool range = true;
  while (is_digit(x)) {
    digits = true;
    if (range) {
      v = v * 10 + (x - '0');
      range = v <= 2147483647;
    }
    x = f.get();
    ++len;
  }
  // Up to the separator that ends the token.
  while (x != tscanner::kEnd && !is_sep(x)) {
    x = f.get();
    ++len;
  }
  if (x == tscanner::kEnd) return t;  // the token ran into the end of the input
  f.unget();
  --len;  // the separator is not part of the token
  t.read = true;
  t.isnum = digits && range;
  t.value = t.isnum ? static_cast<std::int32_t>(v) : 0;
  t.is_i = first_i && len == 1;
  return t;
}

bool tufm_reader::get_id(tid& id) {
  tnumtok t = get_numtok();
  if (!t.read || !t.isnum || t.value <= 0) return false;
  id = t.value;
  return true;
}

bool tufm_reader::get_string(std::string& str) {
  str.clear();
  int c = get_char();
  if (f.failed() || c != '"') return false;
  for (;;) {
    c = f.get();
    if (c == tscanner::kEnd) return false;
    if (c == '"') {
      int d = f.get();
      if (d == '"') {
        str.push_back('"');
        continue;
      }
      if (d != tscanner::kEnd) f.unget();
      return true;
    }
    str.push_back(static_cast<char>(c));
  }
}

// Reads entries while `entry` reads them whole, then the closing full stop.
#define UFM_READ_LIST(entry)                 \
  do {                                       \
    while (!f.failed()) {                    \
      if (!(entry)) break;                   \
    }                                        \
    return get_char() == '.' && !f.failed(); \
  } while (0)

bool tufm_reader::get_elset(telset& elset) {
  elset.clear();
  tid a;
  auto entry = [&] {
    const char* p = f.peek();
    if (f.peek_end() - p >= kFastRoom && fast_id(p, a, ',')) {
      f.advance_to(p);
      elset.insert(elset.end(), a);
      return true;
    }
    if (!get_id(a) || !skip_char(',')) return false;
    elset.insert(elset.end(), a);
    return true;
  };
  UFM_READ_LIST(entry());
}

bool tufm_reader::get_sequence(tsequence& sequence) {
  sequence.clear();
  tid a;
  auto entry = [&] {
    const char* p = f.peek();
    if (f.peek_end() - p >= kFastRoom && fast_id(p, a, ',')) {
      f.advance_to(p);
      sequence.push_back(a);
      return true;
    }
    if (!get_id(a) || !skip_char(',')) return false;
    sequence.push_back(a);
    return true;
  };
  UFM_READ_LIST(entry());
}

bool tufm_reader::get_gnames(tgnames& gnames) {
  gnames.clear();
  tid a;
  std::string s;
  auto entry = [&] {
    if (!get_id(a) || !skip_char('-') || !get_string(s) || !skip_char(';')) return false;
    gnames.emplace_hint(gnames.end(), a, s);
    return true;
  };
  UFM_READ_LIST(entry());
}

bool tufm_reader::get_pairstrmap(tpairstrmap& pm) {
  pm.clear();
  tid a, b;
  std::string s;
  auto entry = [&] {
    if (!get_id(a) || !skip_char(',') || !get_id(b) || !skip_char('-') || !get_string(s) || !skip_char(';'))
      return false;
    pm.emplace_hint(pm.end(), tpair{a, b}, s);
    return true;
  };
  UFM_READ_LIST(entry());
}

bool tufm_reader::get_idsetmap(tidsetmap& idsetmap) {
  idsetmap.clear();
  tid a;
  telset set;
  auto entry = [&] {
    if (!get_id(a) || !skip_char('-') || !get_elset(set) || !skip_char(';')) return false;
    idsetmap.emplace_hint(idsetmap.end(), a, std::move(set));
    return true;
  };
  UFM_READ_LIST(entry());
}

bool tufm_reader::get_pairset(tpairset& pairset) {
  pairset.clear();
  tid a, b;
  auto entry = [&] {
    const char* p = f.peek();
    if (f.peek_end() - p >= kFastRoom && fast_id(p, a, ',') && fast_id(p, b, ';')) {
      f.advance_to(p);
      pairset.insert(pairset.end(), tpair{a, b});
      return true;
    }
    if (!get_id(a) || !skip_char(',') || !get_id(b) || !skip_char(';')) return false;
    pairset.insert(pairset.end(), tpair{a, b});
    return true;
  };
  UFM_READ_LIST(entry());
}

bool tufm_reader::get_ro(tro& ro) {
  ro.clear();
  return read_ro_entries(ro);
}

bool tufm_reader::read_ro_entries(tro& ro) {
  tid a, b;
  tsequence seq;
  std::size_t read = 0;
  while (!f.failed()) {
    if (stop_here(tlist::ro)) return false;
    if (!get_id(a) || !skip_char(',') || !get_id(b) || !skip_char('-') || !get_sequence(seq) || !skip_char(';')) break;
    ro.insert(tpair{a, b}, seq);
    // The trees grow by some 12 bytes a path, their prefix map by some 16
    // more: checked every so many paths.
    if (++read % kPathsPerCheck == 0 && !room_for(kPathRoom)) {
      throw no_room("model reader: the paths of RO (" + std::to_string(read) + " read in this part)", kPathRoom);
    }
  }
  ro.seal();
  return get_char() == '.' && !f.failed();
}

bool tufm_reader::get_delta(tdelta& delta) {
  delta.clear();
  return read_delta_entries(delta);
}

bool tufm_reader::read_delta_entries(tdelta& delta) {
  tid a, b;
  std::size_t read = 0;
  for (;;) {
    if (f.failed()) break;
    // Some 12 bytes a distance: checked every so many.
    if (++read % (4 * kPathsPerCheck) == 0 && !room_for(kPathRoom)) {
      throw no_room("model reader: the distances of DELTA (" + std::to_string(read) + " read in this part)", kPathRoom);
    }
    if (stop_here(tlist::delta)) return false;
    const char* p = f.peek();
    if (f.peek_end() - p >= kFastRoom && fast_id(p, a, ',') && fast_id(p, b, '-')) {
      std::int32_t d;
      bool ok = false;
      if (p[0] == 'i' && p[1] == ';') {
        d = kNoPath;
        p += 2;
        ok = true;
      } else if (fast_num(p, d) && *p == ';') {
        ++p;
        ok = true;
      }
      if (ok) {
        f.advance_to(p);
        delta.emplace_hint(delta.end(), tpair{a, b}, d);
        continue;
      }
    }
    if (!get_id(a) || !skip_char(',') || !get_id(b) || !skip_char('-')) break;
    tnumtok t = get_numtok();
    if (!t.read || !skip_char(';')) break;
    std::int32_t d;
    if (t.is_i) {
      d = kNoPath;
    } else if (t.isnum) {
      d = t.value;
    } else {
      return false;  // neither "i" nor a distance: the value is abandoned at once
    }
    delta.emplace_hint(delta.end(), tpair{a, b}, d);
  }
  return get_char() == '.' && !f.failed();
}

bool tufm_reader::get_miel(tmiel& miel) {
  miel.clear();
  tid a;
  std::string s;
  auto entry = [&] {
    if (!get_id(a) || !skip_char('=') || !get_string(s) || !skip_char(',')) return false;
    miel.emplace_hint(miel.end(), a, s);
    return true;
  };
  UFM_READ_LIST(entry());
}

bool tufm_reader::get_mi(tmi& mi) {
  mi.clear();
  tid a, b;
  tmiel miel;
  auto entry = [&] {
    if (!get_id(a) || !skip_char(',') || !get_id(b) || !skip_char('-') || !get_miel(miel) || !skip_char(';'))
      return false;
    mi.emplace_hint(mi.end(), tpair{a, b}, miel);
    return true;
  };
  UFM_READ_LIST(entry());
}

bool tufm_reader::get_width(tidintmap& width) {
  width.clear();
  tid a, w;
  auto entry = [&] {
    if (!get_id(a) || !skip_char('-') || !get_id(w) || !skip_char(';')) return false;
    width.emplace_hint(width.end(), a, w);
    return true;
  };
  UFM_READ_LIST(entry());
}

bool tufm_reader::skip_set() {
  auto next = [&] {
    int c = f.get();
    while (is_space(c)) c = f.get();
    return c;
  };
  for (;;) {
    int c = next();
    if (c == tscanner::kEnd) return false;
    if (c != '$') continue;
    int d = next();
    if (d == tscanner::kEnd) return false;
    if (d == '$') continue;
    f.unget();
    return true;
  }
}
