// Shared pieces of the design import tests: a scratch directory, the test
// designs, loading a written database with the shipped cell library, and
// gates found by name.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/ruua.h"
#include "common/scratch.h"
#include "frontend/import_design.h"
#include "frontend/netlist.h"
#include "frontend/netlist_db.h"
#include "frontend/register_cells.h"
#include "frontend/short_names.h"
#include "import/dbwriter.h"

namespace frontend_test {

// A directory of this group of tests, removed at exit.
inline const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = ufm_test::scratch_folder("frontend");
  return dir;
}

inline std::string scratch(const std::string& name) { return (scratch_dir() / name).string(); }

inline std::string design(const std::string& name) {
  return std::string(UFM_SOURCE_DIR) + "/tests/frontend/designs/" + name;
}

inline std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Reads the shipped cell library into `u` and loads the database PREFIX.
inline terr load_with_library(truua& u, const std::string& prefix) {
  int fels = 0;
  EXPECT_EQ(u.parsevhc(default_cell_library(), fels), ERR_OK);
  EXPECT_EQ(u.parseexc(std::filesystem::path(default_cell_library()).replace_extension(".exc").string()), ERR_OK);
  tdbfiles f = dbfile_names(prefix);
  int nprv = 0, nbrn = 0;
  return u.LoadUUA(f.prv, f.brn, f.spj, f.spi, nprv, nbrn);
}

// Converts the JSON netlist `text`, writes it as scratch/NAME and loads it.
inline void import_json(truua& u, const std::string& text, const std::string& name, tnetlist* keep = nullptr) {
  tnetlist nl;
  std::string why;
  ASSERT_EQ(netlist_from_json(text, "", nl, why), ERR_OK) << why;
  ASSERT_EQ(write_netlist_db(nl, scratch(name), why), ERR_OK) << why;
  ASSERT_EQ(load_with_library(u, scratch(name)), ERR_OK);
  if (keep) *keep = std::move(nl);
}

// The gate "port" of the circuit (owner "") or of the element named `owner`;
// 0 when there is none.
inline tid gate(const truua& u, const std::string& owner, const std::string& port) {
  for (const auto& [g, name] : u.GN) {
    if (name != port) continue;
    auto el = u.IPSI.find(g);
    if (owner.empty() ? el == u.IPSI.end() : el != u.IPSI.end() && u.ELN.at(el->second) == owner) return g;
  }
  return 0;
}

// The element of type `type` (the first, in element order); 0 when none.
inline tid element_of_type(const truua& u, const std::string& type) {
  for (const auto& [e, t] : u.ELT) {
    if (t == type) return e;
  }
  return 0;
}

inline bool yosys_available() {
  static const bool found = std::system("yosys -V >/dev/null 2>&1") == 0;
  return found;
}

}  // namespace frontend_test
