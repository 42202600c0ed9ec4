// The end of a search's time, or none; an interruption of the process (a
// signal that `ufm scan` catches) ends every search as well.
#pragma once

#include <atomic>

#include "common/timing.h"

// Set, once, when the process is asked to stop (SIGINT, SIGTERM): every
// search ends at its next check and gives what it has.  Lock-free, so a
// signal handler may set it.
inline std::atomic<bool>& search_interrupted() {
  static std::atomic<bool> flag{false};
  return flag;
}

struct tdeadline {
  bool set = false;
  double seconds = 0;  // from the start of the watch
  tstopwatch watch;

  static tdeadline after(double seconds) {
    tdeadline d;
    if (seconds > 0) {
      d.set = true;
      d.seconds = seconds;
    }
    return d;
  }
  bool passed() const {
    return search_interrupted().load(std::memory_order_relaxed) || (set && watch.seconds() >= seconds);
  }
};
