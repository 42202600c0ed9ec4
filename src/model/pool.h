// Memory for the nodes of the model's containers.
//
// A large model holds tens of millions of container entries in B-tree nodes
// of a few fixed sizes.  Allocating each node from the general heap costs a
// call into malloc and, on machines where page faults are dear, one fault per
// 4 KiB touched.  The pool carves nodes from large chunks that ask the kernel
// for transparent huge pages, and keeps freed nodes on one free list per size
// for reuse.  Each thread carves from a chunk of its own; chunks live as long
// as the process, and a node may be freed by any thread.  When a thread ends,
// the rest of its chunk and its free nodes pass to the next thread that uses
// the pool.
//
// Builds with AddressSanitizer use the general heap, so that the sanitizer
// sees every node.
#pragma once

#include <cstddef>
#include <new>

namespace ufm_pool {

void* allocate(std::size_t bytes);
void deallocate(void* p, std::size_t bytes) noexcept;

}  // namespace ufm_pool

template <class T>
struct tpool_allocator {
  using value_type = T;

  tpool_allocator() = default;
  template <class U>
  tpool_allocator(const tpool_allocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(ufm_pool::allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { ufm_pool::deallocate(p, n * sizeof(T)); }

  template <class U>
  friend bool operator==(const tpool_allocator&, const tpool_allocator<U>&) noexcept {
    return true;
  }
};
