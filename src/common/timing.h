// Elapsed time: the one stopwatch of the tools, and the elapsed-time display
// of a run.
#pragma once

#include <chrono>
#include <ostream>

// Time since the watch was started or restarted, on the steady clock (a
// change of the system's time does not move it).
class tstopwatch {
 public:
  tstopwatch() : start_(tclock::now()) {}

  void restart() { start_ = tclock::now(); }
  double seconds() const { return std::chrono::duration<double>(tclock::now() - start_).count(); }
  // The elapsed time as whole seconds and a milliseconds part (0 to 999).
  void split(int& tds, int& tdms) const;

 private:
  using tclock = std::chrono::steady_clock;
  tclock::time_point start_;
};

// Writes an elapsed time in words ("1 minute, 5 seconds, 2 milliseconds"),
// without a line end.
void disp_tdelta(std::ostream& f, int tds, int tdms);
