// Waiting for other processes without keeping a core busy.  A process waits
// for rank 0 through the later stages, for its turn while rank 0 writes,
// and for the others at the end; where processes share a machine, the core
// a waiting process spins on is one another process needs.  So it sleeps
// between looks, from a few microseconds up to a millisecond.
#pragma once

#include <mpi.h>

// Waits for a message from `source` with `tag` (either may be any) and
// answers its envelope; the message is left to be received.
MPI_Status wait_for_message(int source, int tag);
// Waits for `request` to complete.
void wait_for(MPI_Request& request);
// Waits until every process of the run has come here.
void wait_for_all();
