// Wall-clock time stamps and the elapsed-time display of a run.
#pragma once

#include <ctime>
#include <ostream>

// Seconds since the epoch plus a milliseconds part (0 to 999).
struct ttimeb {
  std::time_t time = 0;
  unsigned short millitm = 0;
};

ttimeb now_timeb();

// Time elapsed from t1 to t2 (or to now) as whole seconds and milliseconds.
void get_tdelta(ttimeb t1, ttimeb t2, int& tds, int& tdms);
void get_tdelta(ttimeb t1, int& tds, int& tdms);

// Writes an elapsed time in words ("1 minute, 5 seconds, 2 milliseconds"),
// without a line end.
void disp_tdelta(std::ostream& f, int tds, int tdms);
