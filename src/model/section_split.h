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

// Files of at least this many bytes are read by two threads (32 MiB; tests
// set it lower to share small files).
void set_split_threshold(std::uint64_t bytes);
// How many loads so far took sections read by the second thread.
std::uint64_t shared_loads();
