/*
 * Writes the four files through buffered streams onto outputs that are committed together at the
 * end. A caller opens, writes the headers, then the connections, and closes. Two running counters
 * tie each connection record to its stretch of the index file, so both files must be filled in
 * step.
 */
#include "import/dbout.h"

#include <algorithm>
#include <cerrno>

#include "common/errors.h"

bool tdbout::open(const tdbfiles& names) {
  for (int i = 0; i < 4; ++i) {
    buf_[i] = std::make_unique<char[]>(kBuffer);
    f_[i].rdbuf()->pubsetbuf(buf_[i].get(), kBuffer);
  }
  const std::string* n[4] = {&names.prv, &names.brn, &names.spj, &names.spi};
  bool ok = true;
  for (int i = 0; i < 4 && ok; ++i) {
    ok = out_[i].open_by_name(*n[i]);
    if (ok) {
      errno = 0;
      f_[i].open(out_[i].path(), std::ios::binary | std::ios::trunc);
      ok = f_[i].is_open();
      if (!ok) note_system_error(errno, *n[i]);
    }
  }
  return ok;
}

bool tdbout::close() {
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    f_[i].close();
    // A stream keeps its failed state, so a write that failed earlier shows here too; only the
    // first failure is noted.
    if (ok && f_[i].fail()) note_system_error(errno != 0 ? errno : EIO, out_[i].path());
    ok = ok && !f_[i].fail();
  }
  // Commits begin after all four streams are closed; from the first failure on, the remaining
  // outputs are abandoned.
  for (auto& o : out_) {
    if (ok) {
      ok = o.commit();
    } else {
      o.abandon();
    }
  }
  return ok;
}

bool tdbout::write_headers(longint id, const std::string& date) {
  const tpasstr text = stored(date);
  tprvek hprv;
  hprv.cislo = id;
  hprv.jmeno = text;
  tbrana hbrn;
  hbrn.cislo = id;
  hbrn.jmeno = text;
  tspoj hspj;
  hspj.cislo = id;
  hspj.jmeno = text;
  return write_prvek(prv(), hprv) == 0 && write_brana(brn(), hbrn) == 0 && write_spoj(spj(), hspj) == 0 &&
         write_spi(spi(), id) == 0;
}

bool tdbout::write_connection(const std::vector<tid>& gates) {
  tspoj s;
  s.cislo = next_connection_++;
  const std::size_t n = gates.size();
  // The length is spread over three byte counts: 600 gates give 255, 255 and 90. More than 765
  // would overflow the third.
  s.podkud = static_cast<byte>(std::min<std::size_t>(n, 255));
  s.podkam = static_cast<byte>(std::min<std::size_t>(n - s.podkud, 255));
  s.pkam = static_cast<byte>(n - s.podkud - s.podkam);
  // Index record 0 is the header, so lists of 3 and 2 gates start at 1 and 4.
  s.iprv = next_index_;
  next_index_ += static_cast<longint>(n);
  if (write_spoj(spj(), s) != 0) return false;
  for (tid x : gates) {
    if (write_spi(spi(), x) != 0) return false;
  }
  return true;
}

tpasstr stored(const std::string& text) {
  tpasstr field{};  // zero bytes behind the text end it
  stlstr2pas(text, field);
  return field;
}
