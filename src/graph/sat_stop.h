// Ends a SAT call of CaDiCaL when a deadline has passed or the process is
// interrupted.
#pragma once

#include <cadical.hpp>

#include "graph/deadline.h"

class tsat_stop : public CaDiCaL::Terminator {
 public:
  explicit tsat_stop(const tdeadline& d) : d_(d) {}
  bool terminate() override { return d_.passed(); }

 private:
  const tdeadline& d_;
};
