#include "shard/shard_session.h"

#include <mpi.h>

#include <cstdlib>
#include <stdexcept>

namespace {

int rank_ = 0;
int size_ = 1;
bool initialised_ = false;

}  // namespace

bool started_by_mpirun() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK"}) {
    if (std::getenv(name) != nullptr) return true;
  }
  return false;
}

tshard_session::tshard_session(int& argc, char**& argv) {
  if (!started_by_mpirun()) return;
  // Only the main thread of a process calls MPI.
  int provided = 0;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS)
    throw std::runtime_error("MPI could not be set up");
  initialised_ = true;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &size_);
}

tshard_session::~tshard_session() {
  if (initialised_) MPI_Finalize();
  initialised_ = false;
  rank_ = 0;
  size_ = 1;
}

int shard_rank() { return rank_; }
int shard_size() { return size_; }
