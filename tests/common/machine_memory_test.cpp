// The readers of the kernel's memory files, on their usual text and on text
// they must refuse, and the limit they give together.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/machine_memory.h"
#include "common/memory_limit.h"

namespace {

TEST(MachineMemory, AvailableMemoryIsReadFromMeminfo) {
  struct tcase {
    const char* text;
    std::uint64_t bytes;
  };
  const tcase cases[] = {
      {"MemTotal:       24000000 kB\nMemFree:         1000 kB\nMemAvailable:   23934736 kB\n", 23934736ull * 1024},
      {"MemAvailable: 5 kB", 5 * 1024},  // no line end
      {"MemAvailable:\t7\n", 7},         // no unit: bytes
      {"MemTotal: 100 kB\n", 0},         // an old kernel without it
      {"", 0},
      {"MemAvailable: kB\n", 0},
      {"MemAvailable: -5 kB\n", 0},
      {"MemAvailable: 12x kB\n", 0},
      {"MemAvailable: 99999999999999999999999 kB\n", 0},  // beyond 64 bits
      {"MemAvailable: 18014398509481984 kB\n", 0},        // bytes beyond 64 bits
      {"XMemAvailable: 5 kB\n", 0},
  };
  for (const tcase& c : cases) EXPECT_EQ(meminfo_available(c.text), c.bytes) << c.text;
}

TEST(MachineMemory, ControlGroupLimitsAreNumbersOrNone) {
  struct tcase {
    const char* text;
    std::uint64_t bytes;
  };
  const tcase cases[] = {
      {"1073741824\n", 1073741824},
      {"max\n", 0},
      {"9223372036854771712\n", 0},
      {"", 0},
      {"12 34\n", 0},
      {"-1\n", 0},
      {"0x10\n", 0},
      {"4096", 4096},
  };
  for (const tcase& c : cases) EXPECT_EQ(cgroup_limit_value(c.text), c.bytes) << c.text;
}

TEST(MachineMemory, OwnControlGroupPathIsFound) {
  const std::string v1 = "9:name=systemd:/\n4:memory:/jobs/42\n3:cpu,cpuacct:/x\n0::/\n";
  EXPECT_EQ(cgroup_path(v1, "memory"), "/jobs/42");
  EXPECT_EQ(cgroup_path(v1, "cpuacct"), "/x");
  EXPECT_EQ(cgroup_path(v1), "/");
  EXPECT_EQ(cgroup_path("0::/user.slice/a:b\n"), "/user.slice/a:b");
  EXPECT_EQ(cgroup_path("0::/a\n", "memory"), "");
  EXPECT_EQ(cgroup_path("garbage\n::\n1:memory:relative\n", "memory"), "");
  EXPECT_EQ(cgroup_path(""), "");
}

TEST(MachineMemory, DefaultLimitIsWhatTheMachineHasNotItsTotal) {
  const std::uint64_t machine = machine_memory();
  EXPECT_GT(machine, resident_bytes());
  // The automatic limit is taken once and kept; a chosen one replaces it
  // until it is set back to 0.
  const std::uint64_t automatic = memory_limit();
  set_memory_limit(12345);
  EXPECT_EQ(memory_limit(), 12345u);
  set_memory_limit(0);
  EXPECT_EQ(memory_limit(), automatic);
}

// The address-space limit stays within what the machine can give, the room
// for mappings taken from inside it, never added above it.
TEST(MachineMemory, AddressSpaceNeverPassesWhatTheMachineGives) {
  constexpr std::uint64_t MiB = std::uint64_t{1} << 20, GiB = std::uint64_t{1} << 30;
  EXPECT_EQ(mapping_reserve(64 * GiB, 8), GiB + 8 * 128 * MiB);
  EXPECT_EQ(mapping_reserve(4 * GiB, 16), GiB);  // a quarter of a small machine
  EXPECT_EQ(mapping_reserve(0, 16), 0u);
  struct tcase {
    std::uint64_t chosen, machine, reserve, limit, cap;
  };
  const tcase cases[] = {
      {0, 16 * GiB, 3 * GiB, 13 * GiB, 16 * GiB},         // automatic: the reserve inside the machine
      {4 * GiB, 16 * GiB, 3 * GiB, 4 * GiB, 7 * GiB},     // chosen well below: the reserve on top
      {14 * GiB, 16 * GiB, 3 * GiB, 13 * GiB, 16 * GiB},  // chosen above the room: the room
      {40 * GiB, 16 * GiB, 3 * GiB, 13 * GiB, 16 * GiB},  // chosen above the machine
      {13 * GiB - 1, 16 * GiB, 3 * GiB, 13 * GiB - 1, 16 * GiB - 1},
      {MiB, 4 * MiB, MiB, MiB, 2 * MiB},                   // a small machine
      {0, UINT64_MAX, GiB, UINT64_MAX - GiB, UINT64_MAX},  // nothing could be read
  };
  for (const tcase& c : cases) {
    const std::uint64_t limit = planned_limit(c.chosen, c.machine, c.reserve);
    EXPECT_EQ(limit, c.limit) << c.chosen << " of " << c.machine;
    const std::uint64_t cap = address_space_cap(limit, c.machine, c.reserve);
    EXPECT_EQ(cap, c.cap) << c.chosen << " of " << c.machine;
    EXPECT_LE(cap, c.machine);
  }
}

}  // namespace
