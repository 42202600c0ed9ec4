// The node pool across threads: what a thread that has ended leaves in its
// chunk and on its free lists goes to the next thread that uses the pool,
// so that threads started again and again (one set for every database
// import) do not each leave a chunk behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "model/pool.h"

#include "common/sanitizers.h"
namespace {

#if !defined(UFM_ASAN)

std::uintptr_t in_thread(void* (*f)()) {
  void* got = nullptr;
  std::thread([&] { got = f(); }).join();
  return reinterpret_cast<std::uintptr_t>(got);
}

TEST(Pool, ThreadTakesOverTheChunkOfOneThatEnded) {
  // 48 bytes: a size no other test here uses.
  const std::uintptr_t first = in_thread([] { return ufm_pool::allocate(48); });
  const std::uintptr_t second = in_thread([] { return ufm_pool::allocate(48); });
  // Carved from the same chunk, one block after the other.
  EXPECT_EQ(second, first + 48);
}

TEST(Pool, ThreadTakesOverTheFreeBlocksOfOneThatEnded) {
  const std::uintptr_t freed = in_thread([] {
    void* p = ufm_pool::allocate(80);
    ufm_pool::deallocate(p, 80);
    return p;
  });
  EXPECT_EQ(in_thread([] { return ufm_pool::allocate(80); }), freed);
}

TEST(Pool, ManyThreadsOneAfterTheOtherShareAChunk) {
  const std::uintptr_t first = in_thread([] { return ufm_pool::allocate(64); });
  std::uintptr_t last = first;
  for (int i = 0; i < 200; ++i) last = in_thread([] { return ufm_pool::allocate(64); });
  EXPECT_LT(last - first, std::uintptr_t{8} << 20);
}

#endif

}  // namespace
