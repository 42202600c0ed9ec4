// Records of a circuit database: four binary files of fixed-length records
// (elements, gates, connections and the index of connection gate lists),
// little-endian integers, no alignment gaps.  Record number k of a file lies
// at byte offset k times the record length; record 0 is a header.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "import/recfile.h"

using longint = std::int32_t;
using word = std::uint16_t;
using byte = std::uint8_t;
using boolean = std::uint8_t;
using tspi = longint;

// A stored text field: a length byte followed by up to 20 characters.
using tpasstr = std::array<char, 21>;

// Element record, 71 bytes.
struct tprvek {
  static constexpr std::int64_t kSize = 71;
  longint cislo = 0;            // element number; database number in the header
  tpasstr jmeno{};              // instance name; circuit name; date text in the header
  tpasstr typ{};                // element type name; "Circuit" for the circuit record
  std::array<char, 6> tzhat{};  // carried
  byte pvst = 0;                // input gates
  byte pvsvy = 0;               // bidirectional gates
  byte pvyst = 0;               // output gates
  longint iprv = 0;             // gate record number of the first gate
  word pvrt = 0;                // carried
  longint ivrt = 0;             // carried
  word pvyrt = 0;               // carried
  longint ivyrt = 0;            // carried
};

// Gate record, 41 bytes.
struct tbrana {
  static constexpr std::int64_t kSize = 41;
  longint cislo = 0;    // gate number; database number in the header
  tpasstr jmeno{};      // gate name; date text in the header
  byte typ = 0;         // carried
  longint iprvku = 0;   // carried
  byte sspoje = 0;      // width of the gate's signal
  longint ispoje = 0;   // connection record number of the gate's net
  word pvtv_po = 0;     // carried
  longint ivtv_po = 0;  // carried
};

// Connection record, 34 bytes.
struct tspoj {
  static constexpr std::int64_t kSize = 34;
  longint cislo = 0;  // connection number; database number in the header
  tpasstr jmeno{};    // connection name; date text in the header
  byte podkud = 0;    // the gate list holds podkud + podkam + pkam entries
  byte podkam = 0;
  byte pkam = 0;
  longint iprv = 0;    // index entry number of the first gate of the list
  byte sspoje = 0;     // carried
  boolean prprbr = 0;  // carried
};

inline constexpr std::int64_t kSpiSize = 4;

// Read one record at the current position; the caller checks f.good().
void read_prvek(trecfile& f, tprvek& prvek);
void read_brana(trecfile& f, tbrana& brana);
void read_spoj(trecfile& f, tspoj& spoj);
void read_spi(trecfile& f, tspi& spi);
// Reads up to n index entries into `out`, as n reads of read_spi would,
// stopping at the first that fails; the number read.
int read_spi_list(trecfile& f, tspi* out, int n);

// Write one record; 0 when written, 1 when the stream failed.
int write_prvek(std::ostream& f, const tprvek& prvek);
int write_brana(std::ostream& f, const tbrana& brana);
int write_spoj(std::ostream& f, const tspoj& spoj);
int write_spi(std::ostream& f, const tspi& spi);

// The text of a stored text field.  A length byte above 20 is clipped to 20.
std::string passtr2stl(const char* passtr);
inline std::string passtr2stl(const tpasstr& passtr) { return passtr2stl(passtr.data()); }
// Stores `stlstr` into a destination of `size` bytes: a length byte, then the
// characters; never writes past the destination (the length is clipped to
// size - 1 and to 255).  Returns the destination.
char* stlstr2pas(const std::string& stlstr, char* passtr, std::size_t size);
inline char* stlstr2pas(const std::string& stlstr, tpasstr& passtr) {
  return stlstr2pas(stlstr, passtr.data(), passtr.size());
}
