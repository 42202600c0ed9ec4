// While a tstop_signals lives, SIGINT and SIGTERM end the search (which
// then gives its best answer and bound, graph/deadline.h) instead of the
// process; a second signal, with the default action restored, ends the
// process.
#pragma once

#include <csignal>

class tstop_signals {
 public:
  tstop_signals();
  tstop_signals(const tstop_signals&) = delete;
  tstop_signals& operator=(const tstop_signals&) = delete;
  ~tstop_signals();
  // The signal that came, 0 for none.
  int caught() const;

 private:
  struct sigaction old_int_ {
  }, old_term_{};
};
