// The four files of a circuit database being written, each with a large
// buffer, and the text field of a record as the writers store it.  Files
// that exist are replaced only when all four were written (tsafe_output).
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/safe_output.h"
#include "import/dbwriter.h"
#include "import/records.h"

class tdbout {
 public:
  // Opens the four files for writing; false when one cannot be created.
  // Files not put in place by close() are removed when the object goes
  // (a file written in place stays).
  bool open(const tdbfiles& names);
  // Puts the files in place; false when a write or a close failed, and then
  // no file that existed is replaced.
  bool close();

  // The header record of each file: the database number and the date text.
  bool write_headers(longint id, const std::string& date);
  // The next connection record, numbered from 1 on, with its gate list
  // appended to the index file.
  bool write_connection(const std::vector<tid>& gates);
  // The number that the next connection record gets.
  longint next_connection() const { return next_connection_; }

  std::ofstream& prv() { return f_[0]; }
  std::ofstream& brn() { return f_[1]; }
  std::ofstream& spj() { return f_[2]; }
  std::ofstream& spi() { return f_[3]; }

 private:
  static constexpr std::size_t kBuffer = 1 << 16;
  tsafe_output out_[4];
  std::ofstream f_[4];
  std::unique_ptr<char[]> buf_[4];
  longint next_connection_ = 1;
  longint next_index_ = 1;  // of the first gate of the next list
};

// `text` as a record's text field: clipped to what the field holds, zero
// bytes behind it.
tpasstr stored(const std::string& text);
