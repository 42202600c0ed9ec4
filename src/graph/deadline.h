// The end of a search's time, or none.
#pragma once

#include "common/timing.h"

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
  bool passed() const { return set && watch.seconds() >= seconds; }
};
