#include "model/pool.h"

#include <array>

#include "flat/huge_blocks.h"

namespace ufm_pool {

#if defined(__SANITIZE_ADDRESS__)

void* allocate(std::size_t bytes) { return ::operator new(bytes); }
void deallocate(void* p, std::size_t) noexcept { ::operator delete(p); }

#else

namespace {

constexpr std::size_t kGrain = 16;            // block sizes are multiples of this
constexpr std::size_t kLargest = 2048;        // larger blocks come from the heap
constexpr std::size_t kChunk = std::size_t{8} << 20;  // four huge pages

struct tfree {
  tfree* next;
};

struct tarena {
  std::array<tfree*, kLargest / kGrain + 1> free{};
  char* next = nullptr;
  char* end = nullptr;

  void* carve(std::size_t bytes) {
    if (static_cast<std::size_t>(end - next) < bytes) refill();
    void* p = next;
    next += bytes;
    return p;
  }

  // A chunk of its own mapping, on huge pages.
  void refill() {
    next = static_cast<char*>(ufm_flat::acquire_block(kChunk, kGrain));
    end = next + kChunk;
  }
};

thread_local tarena arena;

}  // namespace

void* allocate(std::size_t bytes) {
  if (bytes == 0 || bytes > kLargest) return ::operator new(bytes);
  std::size_t cls = (bytes + kGrain - 1) / kGrain;
  if (tfree* f = arena.free[cls]) {
    arena.free[cls] = f->next;
    return f;
  }
  return arena.carve(cls * kGrain);
}

void deallocate(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes == 0 || bytes > kLargest) {
    ::operator delete(p);
    return;
  }
  std::size_t cls = (bytes + kGrain - 1) / kGrain;
  auto* f = static_cast<tfree*>(p);
  f->next = arena.free[cls];
  arena.free[cls] = f;
}

#endif

}  // namespace ufm_pool
