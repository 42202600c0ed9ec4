// Memory for the blocks of a flat base.
//
// Blocks of 2 MiB and more are mapped on their own, aligned to 2 MiB and
// marked for transparent huge pages: filling a base of hundreds of
// megabytes then costs a page fault per 2 MiB instead of per 4 KiB, which
// on some machines is most of the time a load takes.  Smaller blocks come
// from the heap.  Builds with AddressSanitizer use the heap for all, so
// that the sanitizer sees every block.
#pragma once

#include <cstddef>

namespace ufm_flat {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

void* acquire_block(std::size_t bytes, std::size_t align);
void release_block(void* p, std::size_t bytes, std::size_t align) noexcept;

}  // namespace ufm_flat
