#include "common/memory_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>

#include "common/machine_memory.h"
#include "common/sanitizers.h"
#include "common/thread_budget.h"

namespace {

std::atomic<std::uint64_t> chosen{0};

#if defined(UFM_ASAN)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

std::uint64_t memory_limit() {
  if (std::uint64_t set = chosen.load()) return set;
  // Taken once, the first time it is asked (at the start of a run): what the
  // machine had to give then is what the run plans with.
  static const std::uint64_t at_start = machine_memory();
  return at_start;
}

void set_memory_limit(std::uint64_t bytes) { chosen.store(bytes); }

std::uint64_t resident_bytes() {
  std::ifstream f("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  if (!(f >> size >> resident)) return 0;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

void guard_address_space() {
  if (kSanitized) return;
  const std::uint64_t cores = machine_cores();
  const std::uint64_t reserve = (std::uint64_t{1} << 30) + cores * (std::uint64_t{128} << 20);
  std::uint64_t limit = memory_limit();
  if (limit > UINT64_MAX - reserve) return;
  struct rlimit as {};
  if (::getrlimit(RLIMIT_AS, &as) != 0) return;
  rlim_t want = static_cast<rlim_t>(limit + reserve);
  if (as.rlim_max != RLIM_INFINITY) want = std::min(want, as.rlim_max);
  if (as.rlim_cur != RLIM_INFINITY && as.rlim_cur <= want) return;
  as.rlim_cur = want;
  ::setrlimit(RLIMIT_AS, &as);
}

std::string size_text(std::uint64_t bytes) {
  if (bytes < (std::uint64_t{1} << 20)) return std::to_string((bytes + 1023) >> 10) + " KiB";
  return std::to_string((bytes >> 20) + ((bytes & ((1 << 20) - 1)) != 0)) + " MiB";
}
