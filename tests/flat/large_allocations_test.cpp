// The replaced operator new and delete (linked into this test program):
// every form allocates usable, aligned memory, failures end as the standard
// says, and large blocks and the grown heap are marked for huge pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "common/sanitizers.h"

namespace {

#if defined(UFM_ASAN) || defined(UFM_TSAN)
constexpr bool kReplaced = false;
#else
constexpr bool kReplaced = true;
#endif

// Whether the kernel backs marked ranges with huge pages at all.
bool huge_pages_on_advice() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  return std::getline(f, line) &&
         (line.find("[madvise]") != std::string::npos || line.find("[always]") != std::string::npos);
}

// The "THPeligible" value of the mapping that holds `p`, -1 when not found.
int huge_page_eligible(const void* p) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::ifstream f("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(f, line)) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = from <= at && at < to;
      continue;
    }
    if (inside && line.rfind("THPeligible:", 0) == 0) return std::stoi(line.substr(12));
  }
  return -1;
}

TEST(LargeAllocations, EveryFormGivesUsableAlignedMemory) {
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{4000}, (std::size_t{32} << 20) - 1,
                        std::size_t{32} << 20, std::size_t{40} << 20}) {
    SCOPED_TRACE(n);
    char* a = new char[n];
    std::memset(a, 0x5a, n);
    delete[] a;
    void* b = ::operator new(n);
    std::memset(b, 0xa5, n);
    ::operator delete(b, n);
    for (std::size_t align : {std::size_t{64}, std::size_t{4096}, std::size_t{2} << 20}) {
      void* c = ::operator new (n, std::align_val_t{align});
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % align, 0u);
      std::memset(c, 1, n);
      ::operator delete (c, n, std::align_val_t{align});
    }
    void* d = ::operator new(n, std::nothrow);
    ASSERT_NE(d, nullptr);
    ::operator delete(d, std::nothrow);
  }
  std::vector<std::uint32_t> big(std::size_t{9} << 20, 7);  // 36 MiB, grown by doubling on the way
  big.push_back(8);
  EXPECT_EQ(big.front() + big.back(), 15u);
}

TEST(LargeAllocations, FailuresAreReportedAsTheStandardSays) {
  if (!kReplaced) GTEST_SKIP() << "the sanitizer's operators are in use";
  volatile std::size_t size = SIZE_MAX / 2;  // no allocation the compiler may leave out
  const std::size_t absurd = size;
  EXPECT_EQ(::operator new(absurd, std::nothrow), nullptr);
  EXPECT_EQ(::operator new (absurd, std::align_val_t{64}, std::nothrow), nullptr);
  EXPECT_THROW(::operator delete(::operator new(absurd)), std::bad_alloc);
  // The new-handler is asked first; one that gives up ends the retries.
  static int calls = 0;
  calls = 0;
  std::new_handler before = std::set_new_handler([] {
    if (++calls == 3) std::set_new_handler(nullptr);
  });
  EXPECT_THROW(::operator delete(::operator new(absurd)), std::bad_alloc);
  std::set_new_handler(before);
  EXPECT_EQ(calls, 3);
}

TEST(LargeAllocations, LargeBlocksAndTheGrownHeapAreMarked) {
  if (!kReplaced) GTEST_SKIP() << "the sanitizer's operators are in use";
  if (!huge_pages_on_advice()) GTEST_SKIP() << "transparent huge pages are off";
  if (huge_page_eligible(this) < 0) GTEST_SKIP() << "no /proc/self/smaps";
  auto block = std::make_unique<char[]>(std::size_t{48} << 20);
  EXPECT_EQ(huge_page_eligible(block.get() + (std::size_t{24} << 20)), 1);

  // Enough small pieces to grow the heap by more than one step.
  std::vector<std::unique_ptr<char[]>> pieces;
  for (int i = 0; i < 100000; ++i) pieces.push_back(std::make_unique<char[]>(2000));
  EXPECT_EQ(huge_page_eligible(pieces.back().get()), 1);
}

}  // namespace
