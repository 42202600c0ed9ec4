/*
 * Counts finished sources under a mutex and prints each ten-percent mark reached.
 */
#include "analysis/paths_progress.h"

void tpaths_progress::source_done() {
  std::lock_guard lock(m_);
  ++done_;
  // done / sources >= next / 100, in integers.
  while (!f_.fail() && done_ * 100 >= static_cast<std::size_t>(next_) * sources_) {
    // With 3 sources, the first one finished writes 10%, 20% and 30%, as 100 >= 90 but not 120.
    f_ << next_ << "% " << std::flush;
    next_ += 10;
  }
}

void tpaths_progress::finish() {
  std::lock_guard lock(m_);
  if (!f_.fail() && next_ - 10 != 100) f_ << "100%" << std::endl;
}
