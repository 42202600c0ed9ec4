// Packs a circuit database with its element descriptions and exception list
// into one input of the database fuzz target:
//
//   fuzz_pack_db PREFIX ELEMENTS EXCEPTIONS OUTPUT
//
// The parts are PREFIX.prv, .brn, .spj, .spi, ELEMENTS and EXCEPTIONS, in
// this order, separated by kPartSeparator.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_dir.h"
#include "import/dbwriter.h"

namespace {

bool slurp(const std::string& fname, std::string& data) {
  std::ifstream f(fname, std::ios::binary);
  if (!f) return false;
  data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: fuzz_pack_db PREFIX ELEMENTS EXCEPTIONS OUTPUT\n";
    return 1;
  }
  tdbfiles db = dbfile_names(argv[1]);
  std::vector<std::string> names = {db.prv, db.brn, db.spj, db.spi, argv[2], argv[3]};
  std::string packed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string data;
    if (!slurp(names[i], data)) {
      std::cerr << "fuzz_pack_db: cannot read " << names[i] << "\n";
      return 2;
    }
    if (data.find(kPartSeparator) != std::string::npos) {
      std::cerr << "fuzz_pack_db: " << names[i] << " holds the separator\n";
      return 2;
    }
    if (i > 0) packed += kPartSeparator;
    packed += data;
  }
  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  out << packed;
  out.close();
  if (!out) {
    std::cerr << "fuzz_pack_db: cannot write " << argv[4] << "\n";
    return 2;
  }
  return 0;
}
