/*
 * Turns rows and trees into flat bytes and back, and moves them to rank 0 over MPI. tpacker and
 * tunpacker copy raw memory, so both sides must take the fields in the same order and share one
 * data layout. tmessage_sender keeps each buffer until its requests are done. The receiving
 * functions probe for the size first, then let complete() gather the pieces if only a header came.
 * A failure has its own form, a status code followed by text.
 */
#include "shard/row_messages.h"

#include "shard/waiting.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// MPI takes these counts as int, at most 2^31 - 1, so a piece of 2^30 bytes fits.
constexpr std::size_t kPiece = std::size_t{1} << 30;
// Messages up to this size go whole; larger ones as a header and pieces.
constexpr std::size_t kWhole = kPiece;
// The header of a message sent in pieces: its size, marked.
constexpr std::uint64_t kPiecesMark = std::uint64_t{1} << 63;

class tpacker {
 public:
  template <class T>
  void put(const T* from, std::size_t n) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + n * sizeof(T));
    if (n != 0) std::memcpy(bytes_.data() + at, from, n * sizeof(T));
  }
  // The element count goes first in 64 bits, so an empty vector still takes 8 bytes.
  template <class T>
  void put_vector(const std::vector<T>& v) {
    const std::uint64_t n = v.size();
    put(&n, 1);
    put(v.data(), v.size());
  }
  std::vector<char> take() { return std::move(bytes_); }

 private:
  std::vector<char> bytes_;
};

// Keeps a reference to the bytes, which must outlive it. at_ never passes their end, so the
// subtractions below cannot wrap.
class tunpacker {
 public:
  explicit tunpacker(const std::vector<char>& bytes) : bytes_(bytes) {}
  template <class T>
  void get(T* to, std::size_t n) {
    // Dividing the bytes left, rather than multiplying n, avoids an overflow: with 8 bytes left
    // and 4-byte items, n = 3 is more than 2 and throws.
    if (n > (bytes_.size() - at_) / sizeof(T)) throw std::runtime_error("a message between processes is cut short");
    if (n != 0) std::memcpy(to, bytes_.data() + at_, n * sizeof(T));
    at_ += n * sizeof(T);
  }
  template <class T>
  void get_vector(std::vector<T>& v) {
    std::uint64_t n = 0;
    get(&n, 1);
    // Checked before the resize, so that a damaged count throws instead of asking for a huge
    // allocation.
    if (n > (bytes_.size() - at_) / sizeof(T)) throw std::runtime_error("a message between processes is cut short");
    v.resize(static_cast<std::size_t>(n));
    get(v.data(), v.size());
  }

 private:
  const std::vector<char>& bytes_;
  std::size_t at_ = 0;
};

// The pieces of a message of `size` bytes at `data`, received from `sender`.
void receive_pieces(int sender, int tag, char* data, std::size_t size) {
  // A message of 2.5 GiB comes as pieces of 1, 1 and 0.5 GiB, placed one after another in the
  // order sent.
  for (std::size_t from = 0; from < size; from += kPiece) {
    const std::size_t n = std::min(kPiece, size - from);
    MPI_Recv(data + from, static_cast<int>(n), MPI_BYTE, sender, tag + 1, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  }
}

// A message that came as a header: the whole of it.
void complete(int sender, int tag, std::vector<char>& bytes) {
  std::uint64_t header = 0;
  // A header is exactly 8 bytes with the top bit set. A packed empty tree is 8 bytes too, but its
  // count of 0 lacks the mark, so it is left as it is.
  if (bytes.size() != sizeof header) return;
  std::memcpy(&header, bytes.data(), sizeof header);
  if ((header & kPiecesMark) == 0) return;
  bytes.resize(static_cast<std::size_t>(header & ~kPiecesMark));
  receive_pieces(sender, tag, bytes.data(), bytes.size());
}

}  // namespace

std::vector<char> pack_row(const tshard_row& row) {
  tpacker p;
  p.put(&row.source, 1);
  p.put(&row.paths, 1);
  p.put_vector(row.cells);
  p.put_vector(row.edge_free);
  // The pairs are laid flat as port, count, port, count: (5, 1) and (9, 2) become 5, 1, 9, 2.
  std::vector<std::int32_t> counts;
  for (const auto& [port, count] : row.counts) {
    counts.push_back(port);
    counts.push_back(count);
  }
  p.put_vector(counts);
  return p.take();
}

tshard_row unpack_row(const std::vector<char>& bytes) {
  tunpacker u(bytes);
  tshard_row row;
  u.get(&row.source, 1);
  u.get(&row.paths, 1);
  u.get_vector(row.cells);
  u.get_vector(row.edge_free);
  std::vector<std::int32_t> counts;
  u.get_vector(counts);
  for (std::size_t i = 0; i + 1 < counts.size(); i += 2) row.counts.emplace_back(counts[i], counts[i + 1]);
  return row;
}

std::vector<char> pack_tree(const std::vector<tro::tnode>& nodes) {
  tpacker p;
  p.put_vector(nodes);
  return p.take();
}

std::vector<tro::tnode> unpack_tree(const std::vector<char>& bytes) {
  tunpacker u(bytes);
  std::vector<tro::tnode> nodes;
  u.get_vector(nodes);
  return nodes;
}

void tmessage_sender::send(std::vector<char> bytes, int tag) {
  // MPI goes on reading the buffer after this call returns, so the entry owns it. A deque leaves
  // its elements in place when others are added or removed at its ends.
  tpending& p = pending_.emplace_back();
  p.bytes = std::move(bytes);
  p.size = p.bytes.size();
  MPI_Request r = MPI_REQUEST_NULL;
  if (p.bytes.size() <= kWhole) {
    MPI_Isend(p.bytes.data(), static_cast<int>(p.bytes.size()), MPI_BYTE, 0, tag, MPI_COMM_WORLD, &r);
    p.requests.push_back(r);
  } else {
    const std::uint64_t header = p.bytes.size() | kPiecesMark;
    // The header sits behind the data in the same buffer and so lives as long as the sends. The
    // resize may move the bytes, so it must come before the first MPI_Isend; p.size keeps the size
    // without the header.
    p.bytes.resize(p.bytes.size() + sizeof header);
    std::memcpy(p.bytes.data() + p.size, &header, sizeof header);
    MPI_Isend(p.bytes.data() + p.size, sizeof header, MPI_BYTE, 0, tag, MPI_COMM_WORLD, &r);
    p.requests.push_back(r);
    for (std::size_t from = 0; from < p.size; from += kPiece) {
      const std::size_t n = std::min(kPiece, p.size - from);
      MPI_Isend(p.bytes.data() + from, static_cast<int>(n), MPI_BYTE, 0, tag + 1, MPI_COMM_WORLD, &r);
      p.requests.push_back(r);
    }
  }
  held_ += p.bytes.size();
}

std::uint64_t tmessage_sender::progress() {
  // Goes from the oldest message and stops at the first unfinished one. Later messages that are
  // already done stay held, and counted, until those before them are.
  while (!pending_.empty()) {
    tpending& p = pending_.front();
    int done = 0;
    MPI_Testall(static_cast<int>(p.requests.size()), p.requests.data(), &done, MPI_STATUSES_IGNORE);
    if (done == 0) break;
    held_ -= p.bytes.size();
    pending_.pop_front();
  }
  return held_;
}

// Waits for the last request of the oldest message, then lets progress() free what it can. The
// queue is never empty inside the loop, since held_ is then 0 and cannot exceed `bytes`.
void tmessage_sender::wait_below(std::uint64_t bytes) {
  while (progress() > bytes) wait_for(pending_.front().requests.back());
}

void tmessage_sender::wait_all() {
  for (tpending& p : pending_) {
    for (MPI_Request& r : p.requests) wait_for(r);
  }
  pending_.clear();
  held_ = 0;
}

bool receive_any(bool wait, int& tag, int& sender, std::vector<char>& bytes) {
  MPI_Status st;
  if (wait) {
    st = wait_for_message(MPI_ANY_SOURCE, MPI_ANY_TAG);
  } else {
    int there = 0;
    MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &there, &st);
    if (there == 0) return false;
  }
  int n = 0;
  MPI_Get_count(&st, MPI_BYTE, &n);
  bytes.resize(static_cast<std::size_t>(n));
  tag = st.MPI_TAG;
  sender = st.MPI_SOURCE;
  MPI_Recv(bytes.data(), n, MPI_BYTE, sender, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  // The pieces are fetched before the next probe for any tag could take them for messages of their
  // own. Naming the sender keeps pieces of different processes apart.
  if (tag == kRow || tag == kTree) complete(sender, tag, bytes);
  return true;
}

std::vector<char> receive_from(int sender, int tag) {
  MPI_Status st = wait_for_message(sender, tag);
  int n = 0;
  MPI_Get_count(&st, MPI_BYTE, &n);
  std::vector<char> bytes(static_cast<std::size_t>(n));
  MPI_Recv(bytes.data(), n, MPI_BYTE, sender, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  complete(sender, tag, bytes);
  return bytes;
}

// The blocking send lets the local buffer go as soon as it returns.
void send_failure(const tshard_failure& f) {
  std::vector<char> bytes(sizeof(std::int32_t) + f.text.size());
  const std::int32_t code = f.code;
  std::memcpy(bytes.data(), &code, sizeof code);
  std::memcpy(bytes.data() + sizeof code, f.text.data(), f.text.size());
  MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, 0, kFail, MPI_COMM_WORLD);
}

tshard_failure read_failure(const std::vector<char>& bytes) {
  tshard_failure f;
  // This status stands, with an empty text, when the message is too short to hold a code.
  std::int32_t code = 2;
  if (bytes.size() >= sizeof code) {
    std::memcpy(&code, bytes.data(), sizeof code);
    f.text.assign(bytes.data() + sizeof code, bytes.size() - sizeof code);
  }
  f.code = code;
  return f;
}
