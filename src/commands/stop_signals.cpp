/*
 * Turns a stop signal into a flag for the search while an object lives, then reinstates the
 * previous signal actions.
 */
#include "commands/stop_signals.h"

#include "graph/deadline.h"

namespace {

volatile std::sig_atomic_t caught_signal = 0;

extern "C" void on_stop_signal(int signo) {
  caught_signal = signo;
  search_interrupted().store(true, std::memory_order_relaxed);
}

}  // namespace

tstop_signals::tstop_signals() {
  caught_signal = 0;
  // Cleared before the handlers go in, so that a signal arriving right after installation is not
  // wiped out.
  search_interrupted().store(false);
  struct sigaction act {};
  act.sa_handler = on_stop_signal;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &act, &old_int_);
  sigaction(SIGTERM, &act, &old_term_);
}

tstop_signals::~tstop_signals() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
  search_interrupted().store(false);
}

int tstop_signals::caught() const { return caught_signal; }
