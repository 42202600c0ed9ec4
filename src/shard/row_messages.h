// The messages between the processes of a shared path search.
//
// A searching process sends rank 0 a row for each source it finished (tag
// kRow): the source's distances and I/II flags, the targets it reaches by
// an edge-free path, its number of paths; the paths themselves stay where
// they were found.  A process that stops sends one last message: kDone when
// the sources ran out, kFail with the error when its search failed,
// kStopped when rank 0 told it to stop (kStop).  When rank 0 writes the
// model it asks for the paths (kWrite) and each process sends its trees in
// source order (kTree), a bounded amount ahead of rank 0's need; kRelease
// lets them go unwritten.  A message larger than 1 GiB goes as a header with its size
// and pieces after it (the tag plus one); messages of one sender arrive in
// the order sent.
#pragma once

#include <mpi.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "model/types.h"

enum tshard_tag : int { kRow = 1, kRowData, kTree, kTreeData, kDone, kFail, kStop, kStopped, kWrite, kRelease };

// One source's row as rank 0 needs it.
struct tshard_row {
  std::int64_t source = 0;
  std::uint64_t paths = 0;
  std::vector<std::uint32_t> cells;         // tsource_row::cell
  std::vector<tid> edge_free;               // ascending
  std::vector<std::pair<tid, int>> counts;  // the last source's only
};

std::vector<char> pack_row(const tshard_row& row);
tshard_row unpack_row(const std::vector<char>& bytes);
std::vector<char> pack_tree(const std::vector<tro::tnode>& nodes);
std::vector<tro::tnode> unpack_tree(const std::vector<char>& bytes);

// A failure that ends the run: the exit status it gives and its message.
struct tshard_failure {
  int code = 0;
  std::string text;
};

// Messages to rank 0 sent without waiting, so that the search goes on while
// they travel.
class tmessage_sender {
 public:
  // Sends `bytes` with `tag` (and tag + 1 for the pieces).
  void send(std::vector<char> bytes, int tag);
  // Frees what has arrived; answers the bytes still held.
  std::uint64_t progress();
  // Waits until at most `bytes` are still on their way.
  void wait_below(std::uint64_t bytes);
  void wait_all();

 private:
  struct tpending {
    std::vector<char> bytes;
    std::vector<MPI_Request> requests;
    std::uint64_t size = 0;
  };
  std::deque<tpending> pending_;
  std::uint64_t held_ = 0;
};

// A message of any tag from any process (from `sender` where that is not
// MPI_ANY_SOURCE), received whole with the pieces after it: its tag, sender
// and bytes.  Blocks until one comes unless `wait` is false; answers false
// when none is there.
bool receive_any(bool wait, int& tag, int& sender, std::vector<char>& bytes);
// The next message of `tag` from `sender`, whole.
std::vector<char> receive_from(int sender, int tag);

void send_failure(const tshard_failure& f);
tshard_failure read_failure(const std::vector<char>& bytes);
