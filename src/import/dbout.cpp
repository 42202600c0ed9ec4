#include "import/dbout.h"

bool tdbout::open(const tdbfiles& names) {
  for (int i = 0; i < 4; ++i) {
    buf_[i] = std::make_unique<char[]>(BUF);
    f_[i].rdbuf()->pubsetbuf(buf_[i].get(), BUF);
  }
  const std::string* n[4] = {&names.prv, &names.brn, &names.spj, &names.spi};
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    f_[i].open(*n[i], std::ios::binary | std::ios::trunc);
    ok = ok && f_[i].is_open();
  }
  return ok;
}

bool tdbout::close() {
  bool ok = true;
  for (auto& f : f_) {
    f.close();
    ok = ok && !f.fail();
  }
  return ok;
}

tpasstr stored(const std::string& text) {
  tpasstr field{};  // zero bytes behind the text end it
  stlstr2pas(text, field);
  return field;
}
