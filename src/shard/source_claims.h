// Ranges of source ports handed out on demand to the processes of a run.
// Sources differ in their paths by orders of magnitude, so fixed blocks
// would leave most processes idle while one works: instead rank 0 holds a
// counter that every process advances by one small range at a time (an
// atomic fetch-and-add on an MPI window, which needs nothing of rank 0 but
// that it enters MPI now and then), and a process that drew cheap sources
// draws again soon.
#pragma once

#include <mpi.h>

#include <cstdint>

class tsource_claims {
 public:
  // Collective: every process of the run makes one with the same `count`.
  explicit tsource_claims(std::int64_t count);
  // Collective too.
  ~tsource_claims();
  tsource_claims(const tsource_claims&) = delete;
  tsource_claims& operator=(const tsource_claims&) = delete;

  // The next range [first, last) of source numbers; first == last when
  // every source has been handed out.
  struct trange {
    std::int64_t first = 0, last = 0;
  };
  trange next();

 private:
  std::int64_t count_;
  std::int64_t range_;
  std::int64_t* counter_ = nullptr;
  MPI_Win win_ = MPI_WIN_NULL;
};
