// The progress display of the transparency-path search: the share of source
// ports finished, in steps of ten percent, "10% 20% ... 100% " on one line.
// Sources may finish on several threads in any order; each multiple of ten is
// written once, in order, as soon as the share reaches it.
#pragma once

#include <cstddef>
#include <mutex>
#include <ostream>

class tpaths_progress {
 public:
  tpaths_progress(std::ostream& f, std::size_t sources) : f_(f), sources_(sources) {}

  // One more source is finished.  Safe to call from any thread.
  void source_done();
  // Ends the display: "100%" and a line end when 100 was not written, which
  // happens only without sources.  A failed stream gets nothing more.
  void finish();

 private:
  std::mutex m_;
  std::ostream& f_;
  std::size_t sources_;
  std::size_t done_ = 0;
  int next_ = 10;
};
