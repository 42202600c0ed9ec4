// Where a large model file can be shared between readers: the start of a
// section ("$" at the beginning of a line, then an upper-case key and a
// colon) nearest to a point of the file.  Only a hint: a reader takes over
// the next one's work only if its own reading meets a section start at
// exactly that offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The offset of the "$", or 0 when no line of the file starts a section.
// Reads blocks outward from `near`, nearer ones first, and stops at the
// first start found on each side.
std::uint64_t find_section_split(const std::string& fname, std::uint64_t size, std::uint64_t near);

// Where a large section can be shared between readers: the start of an
// entry of RO ("a,b-p,…,.;" before it) or of DELTA ("a,b-d;" before it) at
// or after `at`, judged from the bytes around it.  Again only a hint: a
// reader takes over the next one's entries only if its own reading of that
// section arrives at exactly that offset.
struct tentry_split {
  enum tkind { none, ro, delta } kind = none;
  std::uint64_t offset = 0;
};
tentry_split find_entry_split(const std::string& fname, std::uint64_t size, std::uint64_t at);

// The points, ascending, where `parts` readers of the file can start after
// the first: one near each j/parts of it, an entry of RO or DELTA at or
// after that point, else (kind none) the section start nearest to it.
// Fewer when points fall together or nothing is found.
std::vector<tentry_split> find_splits(const std::string& fname, std::uint64_t size, unsigned parts);

// Files of ttuning::shared_read_from bytes and more (common/tuning.h) are
// shared between ttuning::readers readers, or as many as the thread budget
// and the file's size call for (one per kReadPartBytes, at most
// kMostReaders).
// How many loads so far took sections read by another thread, and how
// many of them took entries of a section too.
std::uint64_t shared_loads();
std::uint64_t shared_entry_loads();
// How many parts read by other threads loads took so far.
std::uint64_t shared_parts();
