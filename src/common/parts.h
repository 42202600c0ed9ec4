// Work split into parts that run side by side on the worker pool
// (common/worker_pool.h): split and join.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <vector>

#include "common/thread_budget.h"
#include "common/worker_pool.h"

// The parts of one run_parts, taken in ascending order by the calling
// thread and the workers that join.
class tparts final : public tshared_work {
 public:
  template <class F>
  tparts(unsigned n, F& part) : n_(n), part_(&part), call_([](void* f, unsigned t) { (*static_cast<F*>(f))(t); }) {}
  // Runs every part: the calling thread takes part 0 and then, with the
  // helpers, the next part not taken.  Once a part has thrown no further
  // part is taken; the exception of the first part (by number) that threw
  // is thrown on when every part taken has ended.
  void run();
  void help() noexcept override { take(); }

 private:
  void take() noexcept;
  void take(unsigned t) noexcept;

  const unsigned n_;
  void* const part_;
  void (*const call_)(void*, unsigned);
  std::atomic<unsigned> next_{1};
  std::atomic<bool> failed_{false};
  std::vector<std::exception_ptr> failures_;
};

// Runs part(t) for t = 0 .. n-1, part 0 on the calling thread, the others on
// whichever thread takes them first; returns when every part has ended.  The
// exception of the first part (by number) that threw is thrown on; parts not
// started when one threw are not run.
template <class F>
void run_parts(unsigned n, F&& part) {
  if (n == 0) return;
  if (n == 1) {
    part(0u);
    return;
  }
  tparts(n, part).run();
}

// The threads for work of n items: one below `shared_from` items, else as
// many as the thread budget, at most `most`.
inline unsigned threads_for(std::size_t n, std::size_t shared_from, unsigned most) {
  return n < shared_from ? 1 : std::min(thread_budget(), most);
}

// Runs part(t, from, to) for t = 0 .. parts-1 as run_parts does, part t
// taking the items [from, to) of the t-th of `parts` even ranges of n.
template <class F>
void run_ranges(unsigned parts, std::size_t n, F&& part) {
  run_parts(parts, [&](unsigned t) { part(t, n * t / parts, n * (t + 1) / parts); });
}
