// Where a large model file can be shared between two readers: the start of
// a section ("$" at the beginning of a line, then an upper-case key and a
// colon) nearest to the middle of the file.  Only a hint: the first reader
// takes over the second one's work only if its own reading meets a section
// start at exactly that offset.
#pragma once

#include <cstdint>
#include <string>

// The offset of the "$", or 0 when no line of the file starts a section.
// Reads blocks outward from the middle, nearer ones first, and stops at the
// first start found on each side.
std::uint64_t find_section_split(const std::string& fname, std::uint64_t size);

// Where a large section can be shared between two readers: the start of an
// entry of RO ("a,b-p,…,.;" before it) or of DELTA ("a,b-d;" before it) at
// or after the middle of the file, judged from the bytes around it.  Again
// only a hint: the first reader takes over the second one's entries only if
// its own reading of that section arrives at exactly that offset.
struct tentry_split {
  enum tkind { none, ro, delta } kind = none;
  std::uint64_t offset = 0;
};
tentry_split find_entry_split(const std::string& fname, std::uint64_t size);

// Files of at least this many bytes are read by two threads (32 MiB; tests
// set it lower to share small files).
void set_split_threshold(std::uint64_t bytes);
// How many loads so far took sections read by the second thread, and how
// many of them took entries of a section too.
std::uint64_t shared_loads();
std::uint64_t shared_entry_loads();
