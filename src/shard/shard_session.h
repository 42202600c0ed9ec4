// The processes of one run started by mpirun: MPI is set up only in a
// process that mpirun started, so that the same program runs alone exactly
// as without it.  Rank 0 prints and writes; the other ranks lend their
// cores to the work that is shared out (sharded_paths.h) and stay silent.
#pragma once

class tshard_session {
 public:
  // Sets up MPI when mpirun started the process; throws std::runtime_error
  // when it cannot.
  tshard_session(int& argc, char**& argv);
  ~tshard_session();
  tshard_session(const tshard_session&) = delete;
  tshard_session& operator=(const tshard_session&) = delete;
};

// Whether the process was started by mpirun (its environment says so).
bool started_by_mpirun();
// This process's rank and the number of processes: 0 and 1 alone.
int shard_rank();
int shard_size();

// After a step that every process runs on its own (reading the inputs):
// the worst status of all processes (the largest `status`) and the lowest
// rank that had it, so that all go on or all stop together.  Every process
// must ask; alone, its own status.
struct tshard_status {
  int status = 0;
  int rank = 0;
};
tshard_status worst_status(int status);
