/*
 * Works out how many bytes this process can hold by reading the kernel's text files and system
 * limits and keeping the lowest cap. The parsers take text instead of opening files, and answer 0
 * or an empty string for what they cannot use. machine_memory() feeds them and treats 0 as no
 * information, so a limit file that is missing or unreadable leaves the result as it is.
 */
#include "common/machine_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/memory_limit.h"

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The whole of a small kernel file; empty when it cannot be read.
std::string read_small_file(const std::string& path) {
  std::ifstream f(path);
  std::string text;
  char buf[4096];
  // A short last read puts the stream in a failed state but still delivers gcount() bytes, so they
  // are appended before the stream is tested again. Reading stops once 1 MiB is held.
  while (f && text.size() < (std::size_t{1} << 20)) {
    f.read(buf, sizeof buf);
    text.append(buf, static_cast<std::size_t>(f.gcount()));
  }
  return text;
}

bool parse_u64(std::string_view s, std::uint64_t& v) {
  if (s.empty()) return false;
  // from_chars accepts no sign or leading blank for an unsigned value and reports overflow in ec;
  // the end test turns down trailing text such as "12x". v may have been changed even then, so
  // callers test the result first.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::uint64_t meminfo_available(std::string_view meminfo) {
  constexpr std::string_view key = "MemAvailable:";
  for (std::size_t at = 0; at < meminfo.size();) {
    std::size_t end = meminfo.find('\n', at);
    if (end == std::string_view::npos) end = meminfo.size();
    std::string_view line = meminfo.substr(at, end - at);
    at = end + 1;
    if (line.substr(0, key.size()) != key) continue;
    line = trim(line.substr(key.size()));
    std::uint64_t scale = 1;
    if (line.size() >= 2 && line.substr(line.size() - 2) == "kB") {
      scale = 1024;
      line = trim(line.substr(0, line.size() - 2));
    }
    std::uint64_t v = 0;
    // "2048 kB" gives 2048 * 1024 = 2097152. The division turns down a value whose product would
    // not fit in 64 bits.
    if (!parse_u64(line, v) || v > UINT64_MAX / scale) return 0;
    return v * scale;
  }
  return 0;
}

std::uint64_t cgroup_limit_value(std::string_view text) {
  std::uint64_t v = 0;
  if (!parse_u64(trim(text), v)) return 0;
  return v >= (std::uint64_t{1} << 62) ? 0 : v;
}

std::string cgroup_path(std::string_view proc_self_cgroup, std::string_view v1_controller) {
  for (std::size_t at = 0; at < proc_self_cgroup.size();) {
    std::size_t end = proc_self_cgroup.find('\n', at);
    if (end == std::string_view::npos) end = proc_self_cgroup.size();
    std::string_view line = proc_self_cgroup.substr(at, end - at);
    at = end + 1;
    // hierarchy-id:controllers:path; the path may itself hold colons.
    const std::size_t c1 = line.find(':');
    if (c1 == std::string_view::npos) continue;
    const std::size_t c2 = line.find(':', c1 + 1);
    if (c2 == std::string_view::npos) continue;
    // "4:cpu,memory:/a:b" splits into id "4", controllers "cpu,memory" and path "/a:b", as only
    // the first two colons separate fields.
    const std::string_view id = line.substr(0, c1), controllers = line.substr(c1 + 1, c2 - c1 - 1);
    const std::string_view path = line.substr(c2 + 1);
    if (path.empty() || path.front() != '/') continue;
    if (v1_controller.empty()) {
      if (id == "0" && controllers.empty()) return std::string(path);
      continue;
    }
    // Names are compared whole, so "memory" does not match within a longer name. After the last
    // name p becomes size + 1, which ends the loop.
    for (std::size_t p = 0; p <= controllers.size();) {
      std::size_t q = controllers.find(',', p);
      if (q == std::string_view::npos) q = controllers.size();
      if (controllers.substr(p, q - p) == v1_controller) return std::string(path);
      p = q + 1;
    }
  }
  return {};
}

std::uint64_t machine_memory() {
  std::uint64_t limit = UINT64_MAX;
  if (std::uint64_t avail = meminfo_available(read_small_file("/proc/meminfo")); avail > 0) {
    // Available memory leaves out what this process already holds, so its resident set is added
    // back.
    limit = avail + resident_bytes();
  } else {
    long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) limit = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
  }
  // The control group may be mounted as the root of the file system's view
  // (in a container) or at its path from /proc/self/cgroup; each limit found
  // caps the result.
  const std::string groups = read_small_file("/proc/self/cgroup");
  const std::string v2 = cgroup_path(groups), v1 = cgroup_path(groups, "memory");
  // Where a path is empty or "/", the second name of a pair equals the first; reading a file twice
  // is harmless, since only the minimum is kept.
  for (const std::string& file :
       {std::string("/sys/fs/cgroup/memory.max"), "/sys/fs/cgroup" + (v2 == "/" ? std::string() : v2) + "/memory.max",
        std::string("/sys/fs/cgroup/memory/memory.limit_in_bytes"),
        "/sys/fs/cgroup/memory" + (v1 == "/" ? std::string() : v1) + "/memory.limit_in_bytes"}) {
    if (std::uint64_t v = cgroup_limit_value(read_small_file(file)); v > 0) limit = std::min(limit, v);
  }
  struct rlimit as {};
  if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
    limit = std::min<std::uint64_t>(limit, as.rlim_cur);
  }
  return limit;
}
