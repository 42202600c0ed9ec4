// The four files of a circuit database being written, each with a large
// buffer, and the text field of a record as the writers store it.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "import/dbwriter.h"
#include "import/records.h"

class tdbout {
 public:
  // Creates (or empties) the four files; false when one cannot be opened.
  bool open(const tdbfiles& names);
  // False when a write or a close failed.
  bool close();

  std::ofstream& prv() { return f_[0]; }
  std::ofstream& brn() { return f_[1]; }
  std::ofstream& spj() { return f_[2]; }
  std::ofstream& spi() { return f_[3]; }

 private:
  static constexpr std::size_t BUF = 1 << 16;
  std::ofstream f_[4];
  std::unique_ptr<char[]> buf_[4];
};

// `text` as a record's text field: clipped to what the field holds, zero
// bytes behind it.
tpasstr stored(const std::string& text);
