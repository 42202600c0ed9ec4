// What the machine can give this process: the memory available now (not the
// machine's total, part of which other processes hold), the control group's
// limit where that is lower, and the address-space limit.  The readers of
// the kernel's text files are separate so that they can be tried on any
// text; each answers 0 for text it does not understand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "MemAvailable" of /proc/meminfo, in bytes.
std::uint64_t meminfo_available(std::string_view meminfo);
// A control group's limit file (memory.max, memory.limit_in_bytes): a
// number of bytes, or 0 for "max", no limit, or text that is not a number.
// Values at or above 2^62 are the "no limit" of the older interface.
std::uint64_t cgroup_limit_value(std::string_view text);
// The process's own control group path for the unified hierarchy ("0::/a/b")
// or, when `v1_controller` is given, for that controller ("4:memory:/a/b").
// Empty when the line is missing.
std::string cgroup_path(std::string_view proc_self_cgroup, std::string_view v1_controller = {});

// The bytes this process can hold: its own resident set plus what the
// machine has available, capped by its control groups' limits and its
// address-space limit; UINT64_MAX when nothing can be read.
std::uint64_t machine_memory();
