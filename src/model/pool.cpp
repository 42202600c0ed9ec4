#include "model/pool.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace ufm_pool {

#if defined(__SANITIZE_ADDRESS__)

void* allocate(std::size_t bytes) { return ::operator new(bytes); }
void deallocate(void* p, std::size_t) noexcept { ::operator delete(p); }

#else

namespace {

constexpr std::size_t kGrain = 16;            // block sizes are multiples of this
constexpr std::size_t kLargest = 2048;        // larger blocks come from the heap
constexpr std::size_t kChunk = std::size_t{8} << 20;
constexpr std::size_t kHuge = std::size_t{2} << 20;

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

  void refill() {
    // Map one huge page more than needed and start at a huge-page boundary.
    void* m = ::mmap(nullptr, kChunk + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    auto base = reinterpret_cast<std::uintptr_t>(m);
    auto aligned = (base + kHuge - 1) & ~(kHuge - 1);
    ::madvise(reinterpret_cast<void*>(aligned), kChunk, MADV_HUGEPAGE);
    next = reinterpret_cast<char*>(aligned);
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
