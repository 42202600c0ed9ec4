#include "shard/waiting.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The pause before the next look: doubling from 2 µs up to 1 ms.
class tbackoff {
 public:
  void pause() {
    std::this_thread::sleep_for(pause_);
    pause_ = std::min(pause_ * 2, std::chrono::microseconds(1000));
  }

 private:
  std::chrono::microseconds pause_{2};
};

}  // namespace

MPI_Status wait_for_message(int source, int tag) {
  MPI_Status st;
  tbackoff backoff;
  for (;;) {
    int there = 0;
    MPI_Iprobe(source, tag, MPI_COMM_WORLD, &there, &st);
    if (there != 0) return st;
    backoff.pause();
  }
}

void wait_for(MPI_Request& request) {
  tbackoff backoff;
  for (;;) {
    int done = 0;
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    if (done != 0) return;
    backoff.pause();
  }
}

void wait_for_all() {
  MPI_Request r = MPI_REQUEST_NULL;
  MPI_Ibarrier(MPI_COMM_WORLD, &r);
  wait_for(r);
}
