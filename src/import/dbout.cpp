#include "import/dbout.h"

#include <unistd.h>

bool tdbout::open(const tdbfiles& names) {
  for (int i = 0; i < 4; ++i) {
    buf_[i] = std::make_unique<char[]>(BUF);
    f_[i].rdbuf()->pubsetbuf(buf_[i].get(), BUF);
  }
  const std::string* n[4] = {&names.prv, &names.brn, &names.spj, &names.spi};
  bool ok = true;
  for (int i = 0; i < 4 && ok; ++i) {
    ok = out_[i].open(*n[i]);
    if (!ok) break;
    ::close(out_[i].fd());  // written through the stream below, by name
    out_[i].release();
    f_[i].open(out_[i].path(), std::ios::binary | std::ios::trunc);
    ok = f_[i].is_open();
  }
  return ok;
}

bool tdbout::close() {
  bool ok = true;
  for (auto& f : f_) {
    f.close();
    ok = ok && !f.fail();
  }
  for (auto& o : out_) {
    if (ok) {
      ok = o.commit();
    } else {
      o.abandon();
    }
  }
  return ok;
}

tpasstr stored(const std::string& text) {
  tpasstr field{};  // zero bytes behind the text end it
  stlstr2pas(text, field);
  return field;
}
