// Writes the circuit databases of the end-to-end cases of ufm.
//
//   e2e_make_db KIND PREFIX
//
// KIND "counter" is a 4-bit counter:
//
//   CLK -> cnt.CLK            EN -> sel.S            one.Y -> inc.B
//   cnt.Q -> inc.A, sel.A, COUNT                     inc.Y -> sel.B
//   sel.Y -> cnt.D            inc.CO -> neg.A        neg.Y -> CARRY
//
// with the elements 1 cnt (DFF), 2 inc (ADD), 3 sel (MUX2), 4 one (CONST,
// which has no description) and 5 neg (INV).  "inconsistent" is the counter
// with another database number in its gate file; "truncated" the counter
// with its index file cut in the middle.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "import/dbwriter.h"

namespace {

tcircuitdb counter() {
  tcircuitdb db;
  db.id = 42;
  db.date = "2024-05-01";
  db.name = "counter";
  db.gates = {{{1, "CLK", 1}, {2, "EN", 1}}, {}, {{4, "COUNT", 4}, {5, "CARRY", 1}}};
  db.elements = {
      {1, "cnt", "DFF", {{{10, "D", 4}, {11, "CLK", 1}}, {}, {{12, "Q", 4}}}},
      {2, "inc", "ADD", {{{20, "A", 4}, {21, "B", 4}}, {}, {{22, "Y", 4}, {23, "CO", 1}}}},
      {3, "sel", "MUX2", {{{30, "A", 4}, {31, "B", 4}, {32, "S", 1}}, {}, {{33, "Y", 4}}}},
      {4, "one", "CONST", {{}, {}, {{40, "Y", 4}}}},
      {5, "neg", "INV", {{{50, "A", 1}}, {}, {{51, "Y", 1}}}},
  };
  db.nets = {{1, 11}, {2, 32}, {12, 20, 30, 4}, {40, 21}, {22, 31}, {33, 10}, {23, 50}, {51, 5}};
  return db;
}

// Overwrites `bytes` at `offset` of a file.
void patch(const std::string& fname, std::streamoff offset, const std::string& bytes) {
  std::fstream f(fname, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: e2e_make_db counter|inconsistent|truncated PREFIX\n";
    return 1;
  }
  std::string kind = argv[1], prefix = argv[2];
  std::string why;
  if (WriteCircuitDB(counter(), prefix, &why) != ERR_OK) {
    std::cerr << "e2e_make_db: " << why << "\n";
    return 1;
  }
  tdbfiles files = dbfile_names(prefix);
  if (kind == "inconsistent") {
    patch(files.brn, 0, std::string("\x2b\0\0\0", 4));  // database number 43
  } else if (kind == "truncated") {
    std::filesystem::resize_file(files.spi, std::filesystem::file_size(files.spi) / 2);
  } else if (kind != "counter") {
    std::cerr << "e2e_make_db: unknown kind " << kind << "\n";
    return 1;
  }
  return 0;
}
