#include "common/timing.h"

ttimeb now_timeb() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ttimeb{ts.tv_sec, static_cast<unsigned short>(ts.tv_nsec / 1000000)};
}

void get_tdelta(ttimeb t1, ttimeb t2, int& tds, int& tdms) {
  tds = static_cast<int>(t2.time - t1.time);
  tdms = static_cast<int>(t2.millitm) - static_cast<int>(t1.millitm);
  if (tdms < 0) {
    --tds;
    tdms += 1000;
  }
}

void get_tdelta(ttimeb t1, int& tds, int& tdms) { get_tdelta(t1, now_timeb(), tds, tdms); }

void disp_tdelta(std::ostream& f, int tds, int tdms) {
  if (tds > 59) {
    int tdm = tds / 60;
    tds %= 60;
    f << tdm << " minute" << (tdm > 1 ? "s" : "") << ", ";
  }
  if (tds > 0) f << tds << " second" << (tds > 1 ? "s" : "") << ", ";
  f << tdms << " millisecond" << (tdms > 1 ? "s" : "");
}
