/*
 * Splits a steady clock interval into seconds and milliseconds, and writes such a pair in words.
 */
#include "common/timing.h"

void tstopwatch::split(int& tds, int& tdms) const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tclock::now() - start_).count();
  tds = static_cast<int>(ms / 1000);
  tdms = static_cast<int>(ms % 1000);
}

void disp_tdelta(std::ostream& f, int tds, int tdms) {
  // 65 seconds become 1 minute and 5 seconds; 120 leave 0 seconds, and that part is omitted.
  if (tds > 59) {
    int tdm = tds / 60;
    tds %= 60;
    f << tdm << " minute" << (tdm > 1 ? "s" : "") << ", ";
  }
  if (tds > 0) f << tds << " second" << (tds > 1 ? "s" : "") << ", ";
  f << tdms << " millisecond" << (tdms > 1 ? "s" : "");
}
