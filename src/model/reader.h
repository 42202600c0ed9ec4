// Tokenizer and value readers of the model text format.
//
// A model file is a sequence of sections "$KEY: value".  White space and
// "#" comments may stand before every token, string and separator.  A token
// runs up to the next of the separators "$,=-;:." and keeps everything before
// it (blanks, line breaks, "#").  Numbers are tokens read as by "%d": an
// optional plus sign and decimal digits, the rest of the token ignored.
// Strings are double-quoted, a doubled quote standing for one.  Every list
// ends with a full stop, every entry with its own terminator.
#pragma once

#include <cstdint>
#include <string>

#include "model/scanner.h"
#include "model/types.h"

class tufm_reader {
 public:
  static constexpr int kEndMark = 26;  // returned by get_char at the end of the input

  explicit tufm_reader(tscanner& sc) : f(sc) {}

  // Next significant character (white space and comments skipped), or 26.
  int get_char();
  // Whether the next significant character is `chr`; otherwise it is put back.
  bool skip_char(int chr);
  // A token up to the next separator; false when none starts here or it runs
  // into the end of the input.
  bool get_token(std::string& token);
  // A double-quoted string.
  bool get_string(std::string& str);

  // Value readers: each empties its target and reads a whole list, closing
  // full stop included.  Entries read before a failure stay in the target.
  bool get_elset(telset& elset);
  bool get_sequence(tsequence& sequence);
  bool get_gnames(tgnames& gnames);
  bool get_pairstrmap(tpairstrmap& pm);
  bool get_idsetmap(tidsetmap& idsetmap);
  bool get_pairset(tpairset& pairset);
  bool get_ro(tro& ro);
  bool get_delta(tdelta& delta);
  // The entries of RO / DELTA from here on, closing full stop included,
  // added to what the target holds.
  bool read_ro_entries(tro& ro);
  bool read_delta_entries(tdelta& delta);
  bool get_miel(tmiel& miel);
  bool get_mi(tmi& mi);
  bool get_width(tidintmap& width);

  // From now on, the reading of RO (of DELTA) stops when an entry would
  // start at byte `offset` of the input: the reader returns false and
  // stopped() tells it apart from an error.
  enum class tlist { ro, delta };
  void stop_entries_at(tlist list, std::uint64_t offset) {
    stop_list_ = list;
    stop_at_ = offset;
  }
  bool stopped() const { return stopped_; }

  // Skips an unknown section up to the next single "$" (a doubled "$$" is
  // passed over).  Returns true when it stopped at such a "$", which is then
  // already consumed; false at the end of the input.
  bool skip_set();

  bool failed() const { return f.failed(); }

 private:
  // A number token: whether a token was read at all, whether it reads as a
  // number within the 32-bit range, and whether it is exactly "i".
  struct tnumtok {
    bool read = false;
    bool isnum = false;
    bool is_i = false;
    std::int32_t value = 0;
  };
  tnumtok get_numtok();
  // A token that reads as an identifier (a number greater than 0).
  bool get_id(tid& id);

  // Whether an entry of `list` starting here is where the reading stops.
  bool stop_here(tlist list) {
    if (stop_at_ == 0 || stop_list_ != list || f.offset() != stop_at_) return false;
    stopped_ = true;
    return true;
  }

  tscanner& f;
  tlist stop_list_ = tlist::ro;
  std::uint64_t stop_at_ = 0;
  bool stopped_ = false;
};
