/*
 * Turns the machine's figure, a reserve for mappings and an optional chosen value into the limit
 * that a run plans with, then checks steps against it. The machine figure and the reserve are
 * fixed at first use, while the chosen value can change at any time, so memory_limit() computes
 * its answer anew on each call. room_for() and no_room() compare that with the resident set of the
 * moment, and guard_address_space() has the system enforce a wider cap.
 */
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

// What the machine could give the process, taken once, the first time it is
// asked (at the start of a run): what it had to give then is what the run
// plans with.
std::uint64_t machine_at_start() {
  static const std::uint64_t at_start = machine_memory();
  return at_start;
}

std::uint64_t reserve_at_start() {
  static const std::uint64_t reserve = mapping_reserve(machine_at_start(), machine_cores());
  return reserve;
}

}  // namespace

std::uint64_t mapping_reserve(std::uint64_t machine, std::uint64_t cores) {
  const std::uint64_t per_core = std::uint64_t{128} << 20;
  // With 8 cores this is 1 GiB + 8 * 128 MiB = 2 GiB, which a 4 GiB machine cuts to 1 GiB. Capping
  // the core count keeps the sum from wrapping.
  const std::uint64_t want = (std::uint64_t{1} << 30) + std::min(cores, UINT64_MAX / 2 / per_core) * per_core;
  return std::min(want, machine / 4);
}

std::uint64_t planned_limit(std::uint64_t chosen, std::uint64_t machine, std::uint64_t reserve) {
  const std::uint64_t room = machine > reserve ? machine - reserve : 0;
  return chosen > 0 ? std::min(chosen, room) : room;
}

std::uint64_t address_space_cap(std::uint64_t limit, std::uint64_t machine, std::uint64_t reserve) {
  // Compares by subtraction because limit + reserve could wrap. With a machine of 16 GiB and a
  // reserve of 2, a limit of 4 gives 6, and a limit of 15 gives 16.
  return limit > machine - std::min(machine, reserve) ? machine : limit + reserve;
}

std::uint64_t memory_limit() { return planned_limit(chosen.load(), machine_at_start(), reserve_at_start()); }

void set_memory_limit(std::uint64_t bytes) { chosen.store(bytes); }

std::uint64_t resident_bytes() {
  std::ifstream f("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  if (!(f >> size >> resident)) return 0;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

bool room_for(std::uint64_t bytes) {
  const std::uint64_t limit = memory_limit(), held = resident_bytes();
  // held is tested first, as limit - held would wrap to a huge number once the process is over its
  // limit.
  return held <= limit && bytes <= limit - held;
}

tlimit_error no_room(const std::string& what, std::uint64_t bytes) {
  const std::uint64_t limit = memory_limit(), held = resident_bytes();
  return tlimit_error(what + " would need about " + size_text(bytes) + " more; " +
                      size_text(limit > held ? limit - held : 0) + " of the limit of " + size_text(limit) +
                      " are free");
}

void guard_address_space() {
  if (kSanitized) return;
  // This fixes the machine figure before the limit below is set; machine_memory() reads RLIMIT_AS
  // and would otherwise count our own cap.
  const std::uint64_t cap = address_space_cap(memory_limit(), machine_at_start(), reserve_at_start());
  if (cap == UINT64_MAX) return;  // nothing could be read
  struct rlimit as {};
  if (::getrlimit(RLIMIT_AS, &as) != 0) return;
  rlim_t want = static_cast<rlim_t>(cap);
  if (as.rlim_max != RLIM_INFINITY) want = std::min(want, as.rlim_max);
  if (as.rlim_cur != RLIM_INFINITY && as.rlim_cur <= want) return;
  as.rlim_cur = want;
  ::setrlimit(RLIMIT_AS, &as);
}

std::string size_text(std::uint64_t bytes) {
  if (bytes < (std::uint64_t{1} << 20)) return std::to_string((bytes + 1023) >> 10) + " KiB";
  return std::to_string((bytes >> 20) + ((bytes & ((1 << 20) - 1)) != 0)) + " MiB";
}
