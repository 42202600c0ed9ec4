#include <array>
#include <ostream>
#include <string_view>

#include "model/reader.h"
#include "model/uua.h"

namespace {

// The section keys in the order in which they are compared and written.
constexpr std::array<std::string_view, 31> kKeys = {
    "NAME", "E",  "R",  "INV", "ELN", "ELT", "PI", "PO", "INP", "OUTP", "GN",  "WIDTH", "PSI", "CI",  "P",    "V",
    "MI",   "C",  "M",  "I",   "II",  "EG",  "PG", "CG", "RO",  "DELTA", "TDR", "TRV",  "TIR", "TOR", "SCAN"};

int key_index(const std::string& key) {
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (key == kKeys[i]) return static_cast<int>(i);
  }
  return -1;
}

bool read_section(tufm_reader& rd, tuua& u, int k) {
  switch (k) {
    case 0: return rd.get_string(u.name);
    case 1: return rd.get_elset(u.E);
    case 2: return rd.get_elset(u.R);
    case 3: return rd.get_elset(u.INV);
    case 4: return rd.get_gnames(u.ELN);
    case 5: return rd.get_gnames(u.ELT);
    case 6: return rd.get_elset(u.PI);
    case 7: return rd.get_elset(u.PO);
    case 8: return rd.get_elset(u.INP);
    case 9: return rd.get_elset(u.OUTP);
    case 10: return rd.get_gnames(u.GN);
    case 11: return rd.get_width(u.WIDTH);
    case 12: return rd.get_idsetmap(u.PSI);
    case 13: return rd.get_elset(u.CI);
    case 14: return rd.get_elset(u.P);
    case 15: return rd.get_idsetmap(u.V);
    case 16: return rd.get_mi(u.MI);
    case 17: return rd.get_pairset(u.C);
    case 18: return rd.get_pairset(u.M);
    case 19: return rd.get_pairset(u.I);
    case 20: return rd.get_pairset(u.II);
    case 21: return rd.get_gnames(u.EG);
    case 22: return rd.get_gnames(u.PG);
    case 23: return rd.get_pairstrmap(u.CG);
    case 24: return rd.get_ro(u.RO);
    case 25: return rd.get_delta(u.DELTA);
    case 26: return rd.get_idsetmap(u.TDR);
    case 27: return rd.get_idsetmap(u.TRV);
    case 28: return rd.get_idsetmap(u.TIR);
    case 29: return rd.get_idsetmap(u.TOR);
    case 30: return rd.get_elset(u.SCAN);
  }
  return false;
}

}  // namespace

terr tuua::LoadFormalUUA(const std::string& fname, std::ostream& out) {
  tscanner sc;
  if (!sc.open(fname)) return ERR_OPEN;
  tufm_reader rd(sc);

  std::array<bool, kKeys.size()> read{};
  bool format_error = false;
  bool at_dollar = false;  // an unknown section was skipped up to a "$"
  std::string key;
  while (!format_error && !sc.failed()) {
    int c = '$';
    if (!at_dollar) {
      c = rd.get_char();
      if (sc.failed()) break;
    }
    at_dollar = false;
    if (c != '$' || !rd.get_token(key) || !rd.skip_char(':')) {
      format_error = true;
      break;
    }
    out << "parsing token: " << key << '\n';
    int k = key_index(key);
    if (k < 0) {
      at_dollar = rd.skip_set();
      continue;
    }
    read[k] = read_section(rd, *this, k);
    if (!read[k]) format_error = true;
  }

  // A file that opens but cannot be read (a read fails, not at the end of
  // the input) counts as one that cannot be opened.
  if (sc.read_error()) return ERR_OPEN;
  if (format_error) return ERR_FORMAT;
  for (bool r : read) {
    if (!r) return ERR_INCOMPLETE;
  }
  return ERR_OK;
}
