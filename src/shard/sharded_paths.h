// The transparency-path search shared out over the processes of a run
// started by mpirun.  Every process builds the same port graph; each draws
// small ranges of source ports on demand (source_claims.h), searches them on
// one thread and keeps their paths; rank 0 gets each source's row (its
// distances, I and II, the targets it reaches by an edge-free path and its
// number of paths), searches too, appends the rows in source order as the
// search on one machine does, and counts every process's finished sources in
// its progress display.  So rank 0 holds what the later stages read and no
// path: RO stays empty and u.paths_elsewhere says how many paths there are
// and which pairs have an edge-free one.  When rank 0 writes the model,
// held_paths() gives RO to the writer, each source's paths fetched from the
// process that holds them, in order; every file and transcript is the one a
// single process makes.
//
// A process that runs out of its own memory limit (each process has one) or
// fails otherwise tells rank 0; rank 0 then stops every process and throws
// the failure (tlimit_error for memory, std::runtime_error else), and every
// other process throws it too, so that each ends with the same status.
//
// Sources depend on one another only where a transfer step may drop to a
// distance of 0 (port_graph.h); a unit with such a step is searched by
// rank 0 alone, as on one machine.
#pragma once

#include <ostream>

#include "analysis/ruua.h"
#include "model/writer.h"

// Fills I, II, DELTA and u.paths_elsewhere on rank 0 and searches on every
// rank.  The other ranks return once rank 0 has written their paths or let
// them go (release_held_paths).  `threads`: rank 0's threads where it
// searches alone.
void find_paths_sharded(truua& u, std::ostream& progress, tpenalty& penalty, unsigned threads);

// On rank 0: the paths the processes hold, for the model writer, which
// must write them once; null when no shared search left any.
tro_source* held_paths();
// On rank 0: lets the other processes go, their paths written or not.
// Called once the model is written, or the run stops before it is.
void release_held_paths();
