// Parsers of the element description file and the exception list, and the
// penalty table.
//
// Element description record:
//   element("type", 'K', [transfer, transfer, ...]) remark up to the line end
//   transfer:  [["from","to"], condition, condition, ...]
//   condition: ["control", value]   value: raw text up to "]", blanks kept
// 'T' marks a register type, 'I' an inverter type.  Names and values hold at
// most 20 characters.
#include "import/descriptions.h"

#include <sstream>

#include "common/textscan.h"

namespace {

constexpr int kNameLen = 20;

}  // namespace

bool get_ms(std::istream& f, tms& ms) {
  char name[kNameLen + 1];
  char value[kNameLen + 1];
  if (!(skip_token(f, "[") && get_str(f, name, kNameLen) && skip_token(f, ",") && get_data(f, value, kNameLen, ']'))) {
    return false;
  }
  ms.mset.emplace(name, value);  // a repeated control name keeps its first value
  return true;
}

bool get_msv(std::istream& f, tmsv& msv) {
  tms ms;
  char from[kNameLen + 1];
  char to[kNameLen + 1];
  char c = '\0';
  if (!(skip_token(f, "[") && skip_token(f, "[") && get_str(f, from, kNameLen) && skip_token(f, ",") &&
        get_str(f, to, kNameLen) && skip_token(f, "]") && skip_token(f, ",") && get_ms(f, ms) && get_tok(f, c))) {
    return false;
  }
  while (c == ',') {
    if (!(get_ms(f, ms) && get_tok(f, c))) return false;
  }
  if (c != ']') return false;
  ms.from = from;
  ms.to = to;
  msv.push_back(std::move(ms));
  return true;
}

terr read_descriptions(const std::string& fname, tvhc& vhc, int& fels) {
  fels = 0;
  vhc.clear();
  std::istringstream f;
  if (!open_textfile(f, fname)) return ERR_OPEN;

  tels els;  // reused from record to record; only its transfers are reset
  // The kind character is not reset between records: a record written with
  // empty quotes ('') takes the kind of the record before it, also of one
  // whose type was already described.  The first record has none before it
  // and is neither register nor inverter.
  char kind = '\0';
  bool error = false;
  while (!error && f.good()) {
    els.msv.clear();
    char c = '\0';
    if (get_tok(f, c)) f.putback(c);
    if (f.fail()) break;  // only blanks were left

    char tname[kNameLen + 1];
    bool ok = skip_token(f, "element") && skip_token(f, "(") && get_str(f, tname, kNameLen) && skip_token(f, ",") &&
              get_qchar(f, kind) && skip_token(f, ",") && skip_token(f, "[") && get_msv(f, els.msv) && get_tok(f, c);
    while (ok && c == ',') ok = get_msv(f, els.msv) && get_tok(f, c);
    if (ok && c == ']') {
      // The ")" and any remark up to the line end are not read; get_tok left
      // skipping on, which would carry skip_line past the line end.
      f.unsetf(std::ios_base::skipws);
      skip_line(f);
    } else {
      ok = false;
    }
    if (ok) {
      els.isreg = kind == 'T';
      els.isinv = kind == 'I';
      vhc.emplace(tname, els);  // a repeated type keeps its first description
    } else {
      error = true;
    }
    ++fels;  // the failing record counts too
  }
  return error ? ERR_FORMAT : ERR_OK;
}

terr read_exceptions(const std::string& fname, texc& exc) {
  exc.clear();
  std::istringstream f;
  if (!open_textfile(f, fname)) return ERR_OPEN;
  char name[kNameLen + 1];
  while (f.good() && get_str(f, name, kNameLen)) exc.insert(name);
  // A good stream means the loop stopped on something other than a complete
  // string; a failed one means the end of the file, where an unterminated
  // string is dropped.
  return f.good() ? ERR_FORMAT : ERR_OK;
}

const std::string* transfer_end(const tvhc::value_type& it_vhc, std::string_view ins) {
  for (const tms& ms : it_vhc.second.msv) {
    if (ms.from == ins) return &ms.to;
  }
  return nullptr;
}

void tpenalty::clear() { penalty.clear(); }

int tpenalty::get(tid id) const {
  auto it = penalty.find(id);
  return it == penalty.end() ? 0 : it->second;
}

void tpenalty::set(tid id, int pen) {
  penalty.erase(id);
  penalty.emplace(id, pen);
}
