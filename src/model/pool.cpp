#include "model/pool.h"

#include <array>
#include <mutex>
#include <vector>

#include "common/sanitizers.h"
#include "flat/huge_blocks.h"

namespace ufm_pool {

#if defined(UFM_ASAN)

void* allocate(std::size_t bytes) { return ::operator new(bytes); }
void deallocate(void* p, std::size_t) noexcept { ::operator delete(p); }

#else

namespace {

constexpr std::size_t kGrain = 16;                    // block sizes are multiples of this
constexpr std::size_t kLargest = 2048;                // larger blocks come from the heap
constexpr std::size_t kChunk = std::size_t{8} << 20;  // four huge pages

struct tfree {
  tfree* next;
};

// What a thread carves its blocks from: the rest of a chunk and the free
// blocks by size.
struct tstock {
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

  bool empty() const {
    if (next != end) return false;
    for (tfree* f : free) {
      if (f != nullptr) return false;
    }
    return true;
  }
};

struct tarena : tstock {
  bool joined = false;  // has looked for the stock of an ended thread
  ~tarena();
};

// The stocks of threads that have ended: the rest of their chunk and their
// free blocks, taken over by the next thread that uses the pool.  Without
// this, every thread that builds part of a model (the database import's
// helpers, a set of them for every load) would leave the rest of a chunk
// behind for good.  Never destroyed: threads may end while the program
// shuts down.
struct tleft {
  std::mutex mutex;
  std::vector<tstock> stocks;
};
tleft& left() {
  static tleft* l = new tleft;
  return *l;
}

tarena::~tarena() {
  if (empty()) return;
  tleft& l = left();
  std::lock_guard lock(l.mutex);
  l.stocks.push_back(*this);
}

thread_local tarena arena;

// A thread's first use of the pool takes over the arena of one that has
// ended, before it has blocks of its own.
void join_left(tarena& a) {
  a.joined = true;
  tleft& l = left();
  std::lock_guard lock(l.mutex);
  if (l.stocks.empty()) return;
  static_cast<tstock&>(a) = l.stocks.back();
  l.stocks.pop_back();
}

}  // namespace

void* allocate(std::size_t bytes) {
  if (bytes == 0 || bytes > kLargest) return ::operator new(bytes);
  if (!arena.joined) [[unlikely]]
    join_left(arena);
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
  if (!arena.joined) [[unlikely]]
    join_left(arena);
  std::size_t cls = (bytes + kGrain - 1) / kGrain;
  auto* f = static_cast<tfree*>(p);
  f->next = arena.free[cls];
  arena.free[cls] = f;
}

#endif

}  // namespace ufm_pool
