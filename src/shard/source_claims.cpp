#include "shard/source_claims.h"

#include <algorithm>

#include "shard/waiting.h"

tsource_claims::tsource_claims(std::int64_t count) : count_(count) {
  int rank = 0, size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  // About 64 draws per process, at most 16 sources a draw.
  range_ = std::clamp<std::int64_t>(count / (std::int64_t{64} * size), 1, 16);
  const MPI_Aint bytes = rank == 0 ? static_cast<MPI_Aint>(sizeof(std::int64_t)) : 0;
  MPI_Win_allocate(bytes, sizeof(std::int64_t), MPI_INFO_NULL, MPI_COMM_WORLD, &counter_, &win_);
  if (rank == 0) *counter_ = 0;
  // No draw before rank 0 has set the counter.
  MPI_Barrier(MPI_COMM_WORLD);
}

// Those done first wait for the others without spinning; the window's own
// barrier then passes at once.
tsource_claims::~tsource_claims() {
  wait_for_all();
  MPI_Win_free(&win_);
}

tsource_claims::trange tsource_claims::next() {
  std::int64_t first = 0;
  MPI_Win_lock(MPI_LOCK_SHARED, 0, 0, win_);
  MPI_Fetch_and_op(&range_, &first, MPI_INT64_T, 0, 0, MPI_SUM, win_);
  MPI_Win_unlock(0, win_);
  first = std::min(first, count_);
  return {first, std::min(first + range_, count_)};
}
