/*
 * Keeps this process's rank and the number of processes in globals that start with the values of a
 * run alone. The session's constructor fills them from MPI only under mpirun, and its destructor
 * puts them back after MPI_Finalize, so calls that need MPI belong within its lifetime.
 */
#include "shard/shard_session.h"

#include <mpi.h>

#include <cstdlib>
#include <stdexcept>

#include "shard/waiting.h"

namespace {

int rank_ = 0;
int size_ = 1;
bool initialised_ = false;

}  // namespace

bool started_by_mpirun() {
  // One of these being set is enough, whatever its value.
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
  // The processes that end first wait for rank 0 without spinning.
  if (initialised_) {
    wait_for_all();
    MPI_Finalize();
  }
  initialised_ = false;
  rank_ = 0;
  size_ = 1;
}

int shard_rank() { return rank_; }

tshard_status worst_status(int status) {
  if (!initialised_) return {status, 0};
  int mine[2] = {status, rank_};
  int worst[2] = {status, rank_};
  MPI_Request r = MPI_REQUEST_NULL;
  // MPI_MAXLOC settles ties by the lowest rank: statuses 0, 2, 2 on ranks 0 to 2 give status 2 and
  // rank 1.
  MPI_Iallreduce(mine, worst, 1, MPI_2INT, MPI_MAXLOC, MPI_COMM_WORLD, &r);
  wait_for(r);
  return {worst[0], worst[1]};
}
int shard_size() { return size_; }
