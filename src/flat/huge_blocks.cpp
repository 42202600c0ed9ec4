/*
 * Serves each block from the heap or from its own mapping, chosen by the byte count alone; nothing
 * is recorded with the block, so release_block must get the same bytes and align that
 * acquire_block got.
 */
#include "flat/huge_blocks.h"

#include <sys/mman.h>
#include <cstdint>
#include <new>

#include "common/sanitizers.h"

namespace ufm_flat {

#if defined(UFM_ASAN)

void* acquire_block(std::size_t bytes, std::size_t align) { return ::operator new (bytes, std::align_val_t{align}); }
void release_block(void* p, std::size_t bytes, std::size_t align) noexcept {
  ::operator delete (p, std::align_val_t{align});
}

#else

namespace {
bool mapped(std::size_t bytes) { return bytes >= kHugePage; }
// The mask works because kHugePage is a power of two: 2 MiB stays as it is, one byte more becomes
// 4 MiB.
std::size_t round_up(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
}  // namespace

void* acquire_block(std::size_t bytes, std::size_t align) {
  if (!mapped(bytes)) return ::operator new (bytes, std::align_val_t{align});
  // Map a huge page more than needed, and give back what lies outside the
  // aligned block.
  const std::size_t size = round_up(bytes);
  void* m = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const auto base = reinterpret_cast<std::uintptr_t>(m);
  const auto aligned = (base + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > base) ::munmap(m, aligned - base);
  // With base at 5 MiB and size 4 MiB, the mapping ends at 11 MiB and aligned is 6 MiB, so 1 MiB
  // goes at each end. An aligned base gives back the whole extra 2 MiB here.
  const std::size_t tail = base + size + kHugePage - (aligned + size);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void release_block(void* p, std::size_t bytes, std::size_t align) noexcept {
  if (p == nullptr) return;
  if (!mapped(bytes)) {
    ::operator delete (p, std::align_val_t{align});  // the sized form is not in every compiler by default
    return;
  }
  ::munmap(p, round_up(bytes));
}

#endif

}  // namespace ufm_flat
