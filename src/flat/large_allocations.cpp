// Allocations on transparent huge pages.
//
// Linked into a program, this replaces the global operator new and delete
// with malloc and free plus advice to the kernel: memory the program fills
// by the hundreds of megabytes (vectors and tables of millions of entries,
// the nodes of deques and maps) is backed by 2 MiB pages, so that filling
// it costs a page fault per 2 MiB instead of per 4 KiB, which on some
// virtual machines is a large part of a run.
// - Blocks of 32 MiB and more: malloc maps each on its own (its threshold
//   for that is fixed at this size, the largest it would move to by
//   itself), and the block is marked.
// - The heap, where the smaller ones live: malloc grows it in steps of
//   64 MiB, and each step is marked by the first allocation that sees it.
// Marking a range only changes how the kernel backs the pages that have
// not been touched yet; nothing else about the memory changes.
//
// Builds with a sanitizer keep the sanitizer's operators.
#include "common/sanitizers.h"

#if !defined(UFM_ASAN) && !defined(UFM_TSAN)

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kLarge = std::size_t{32} << 20;
constexpr std::size_t kHeapStep = std::size_t{64} << 20;
constexpr std::uintptr_t kPage = 4096;

bool configure() {
  return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLarge)) == 1 &&
         mallopt(M_TOP_PAD, static_cast<int>(kHeapStep)) == 1 &&
         mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kHeapStep)) == 1;
}
const bool kConfigured = configure();

// The end of the heap as far as it is marked.
std::atomic<std::uintptr_t> g_heap_marked{0};

void advise(std::uintptr_t from, std::uintptr_t to) {
  from = (from + kPage - 1) & ~(kPage - 1);
  to &= ~(kPage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Marks what the heap has grown by since the last look (a trimmed heap is
// marked again as it grows back).  Reading the end of the heap is no system
// call.
void mark_heap() {
  const auto top = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  std::uintptr_t marked = g_heap_marked.load(std::memory_order_relaxed);
  if (top == marked || reinterpret_cast<void*>(top) == reinterpret_cast<void*>(-1)) return;
  if (!g_heap_marked.compare_exchange_strong(marked, top, std::memory_order_relaxed)) return;
  if (marked != 0 && top > marked) advise(marked, top);
}

// Marks a block just allocated, or the heap it came from.
void* marked(void* p, std::size_t n) noexcept {
  if (p == nullptr || !kConfigured) return p;
  if (n >= kLarge) {
    advise(reinterpret_cast<std::uintptr_t>(p), reinterpret_cast<std::uintptr_t>(p) + n);
  } else {
    mark_heap();
  }
  return p;
}

void* allocate(std::size_t n) noexcept { return marked(std::malloc(n == 0 ? 1 : n), n); }

void* allocate(std::size_t n, std::align_val_t align) noexcept {
  const auto a = std::max(static_cast<std::size_t>(align), sizeof(void*));
  void* p = nullptr;
  if (posix_memalign(&p, a, n == 0 ? 1 : n) != 0) return nullptr;
  return marked(p, n);
}

// What operator new does when there is no memory: the new-handler, if
// one is installed, and then another try; otherwise bad_alloc.
template <class... A>
void* allocate_or_throw(std::size_t n, A... align) {
  for (;;) {
    if (void* p = allocate(n, align...)) return p;
    std::new_handler h = std::get_new_handler();
    if (h == nullptr) throw std::bad_alloc();
    h();
  }
}

// The nothrow forms: the same, with null instead of bad_alloc (a
// new-handler may still throw, and that ends in null too).
template <class... A>
void* allocate_or_null(std::size_t n, A... align) noexcept {
  try {
    return allocate_or_throw(n, align...);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t n) { return allocate_or_throw(n); }
void* operator new[](std::size_t n) { return allocate_or_throw(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate_or_throw(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate_or_throw(n, a); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate_or_null(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate_or_null(n); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate_or_null(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_or_null(n, a);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

#endif
