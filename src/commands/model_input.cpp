#include "commands/model_input.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/zst_file.h"

namespace {

namespace fs = std::filesystem;

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether the first significant character of the file is the "$" of a
// section; white space and "#" comments to the end of the line come first.
// A compressed file (model/zst_file.h) is taken for a model by its magic.
bool starts_a_section(const std::string& fname) {
  std::ifstream f(fname, std::ios::binary);
  unsigned char magic[4] = {};
  if (f.read(reinterpret_cast<char*>(magic), 4) && zst_magic(magic, 4)) return true;
  f.clear();
  f.seekg(0);
  for (int c = f.get(); f; c = f.get()) {
    if (c == '#') {
      while (f && c != '\n') c = f.get();
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      return c == '$';
    }
  }
  return false;
}

}  // namespace

tanalyse_input analyse_input_kind(const std::string& arg, std::string& why) {
  if (ends_with(arg, ".ufm") || ends_with(arg, ".ufm.zst")) return tanalyse_input::model;
  std::error_code ec;
  const fs::file_status st = fs::status(arg, ec);
  if (ec || !fs::exists(st)) return tanalyse_input::database;
  if (fs::is_regular_file(st) && starts_a_section(arg)) return tanalyse_input::model;
  if (fs::exists(arg + ".prv", ec)) return tanalyse_input::database;
  why = arg + (fs::is_directory(st) ? " is a folder" : " does not start with a section ($NAME: ...)") + ", and " + arg +
        ".prv does not exist";
  return tanalyse_input::neither;
}

terr read_model_input(truua& u, const std::string& fname, std::string& problem, std::string& dropped) {
  u.clear();
  std::ostringstream sections;  // the reader's list of section keys is not shown
  if (terr e = u.LoadFormalUUA(fname, sections); e != ERR_OK) return e;

  // Each port belongs to the one element whose port list holds it.
  for (const auto& [el, ports] : u.PSI) {
    for (tid port : ports) {
      const auto [at, added] = u.IPSI.insert({port, el});
      if (!added) {
        problem = "port " + std::to_string(port) + " is listed for elements " + std::to_string(at->second) + " and " +
                  std::to_string(el);
        return ERR_INCONSISTENT;
      }
    }
  }
  // A transfer passes data through one element.
  for (const tpair& m : u.M) {
    const auto from = u.IPSI.find(m.f);
    const auto to = u.IPSI.find(m.s);
    if (from == u.IPSI.end() || to == u.IPSI.end() || from->second != to->second) {
      problem = "transfer " + std::to_string(m.f) + " - " + std::to_string(m.s) + " joins ports of no one element";
      return ERR_INCONSISTENT;
    }
  }

  auto drop = [&](auto& field, const char* key) {
    if (field.empty()) return;
    dropped += (dropped.empty() ? "" : ", ") + std::string(key);
    field.clear();
  };
  drop(u.I, "I");
  drop(u.II, "II");
  drop(u.RO, "RO");
  drop(u.DELTA, "DELTA");
  drop(u.TDR, "TDR");
  drop(u.TRV, "TRV");
  drop(u.TIR, "TIR");
  drop(u.TOR, "TOR");
  drop(u.SCAN, "SCAN");
  return ERR_OK;
}

std::size_t transfers_without_conditions(const tuua& u) {
  std::size_t n = 0;
  for (const tpair& m : u.M) n += u.MI.find(m) == u.MI.end();
  return n;
}
