// The end of a search's time, or none.
#pragma once

#include <chrono>

struct tdeadline {
  using tclock = std::chrono::steady_clock;
  bool set = false;
  tclock::time_point at{};

  static tdeadline after(double seconds) {
    tdeadline d;
    if (seconds > 0) {
      d.set = true;
      d.at = tclock::now() + std::chrono::duration_cast<tclock::duration>(std::chrono::duration<double>(seconds));
    }
    return d;
  }
  bool passed() const { return set && tclock::now() >= at; }
};
