// The knobs that change how work is done but never what it gives: one
// object for the process, read as a whole where the work starts.  The
// defaults are the sizes of common/split_sizes.h; tests set other values to
// make small inputs take the paths of large ones.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/split_sizes.h"

struct ttuning {
  // Model files of this many bytes and more are shared between readers.
  std::uint64_t shared_read_from = kSharedReadFrom;
  // How many readers share such a file; 0: as the budget and the size call for.
  unsigned readers = 0;
  // How many threads format a long list, the calling one included; 0: as
  // many as the budget gives, at most kMostListWriters.
  unsigned list_writers = 0;
  // Files written through tfile_output switch to direct I/O from this size.
  std::uint64_t direct_from = kDirectFrom;
  // Bytes a model scanner reads at a time.
  std::size_t scan_chunk = std::size_t{1} << 20;
  // Bytes of text in each frame of a compressed model file (model/zst_file.h).
  std::size_t zst_frame = std::size_t{4} << 20;
};

// The knobs as they stand.
ttuning tuning();
void set_tuning(const ttuning& t);

// Sets the knobs for its lifetime and puts back those before (tests).
class ttuning_scope {
 public:
  explicit ttuning_scope(const ttuning& t) : before_(tuning()) { set_tuning(t); }
  ttuning_scope(const ttuning_scope&) = delete;
  ttuning_scope& operator=(const ttuning_scope&) = delete;
  ~ttuning_scope() { set_tuning(before_); }

 private:
  ttuning before_;
};
