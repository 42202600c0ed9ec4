// Work split into parts that run side by side: part 0 on the calling
// thread, the others on threads of their own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// Runs part(t) for t = 0 .. n-1, part 0 on the calling thread and each other
// on a thread of its own; a part whose thread cannot be had runs on the
// calling thread after part 0.  Returns when every part has ended; the
// exception of the first part (by number) that threw is thrown on.
template <class F>
void run_parts(unsigned n, F&& part) {
  std::vector<std::exception_ptr> failures(n);
  auto run = [&](unsigned t) {
    try {
      part(t);
    } catch (...) {
      failures[t] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::vector<unsigned> here{0};
  for (unsigned t = 1; t < n; ++t) {
    try {
      threads.emplace_back(run, t);
    } catch (const std::system_error&) {
      here.push_back(t);
    }
  }
  for (unsigned t : here) run(t);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& f : failures) {
    if (f) std::rethrow_exception(f);
  }
}

// The machine's cores, one at least.
inline unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// The threads for work of n items: one below `shared_from` items, else as
// many as the cores, at most `most`.
inline unsigned threads_for(std::size_t n, std::size_t shared_from, unsigned most) {
  return n < shared_from ? 1 : std::min(cores(), most);
}

// Runs part(t, from, to) for t = 0 .. threads-1 as run_parts does, part t
// taking the items [from, to) of the t-th of `threads` even ranges of n.
template <class F>
void run_ranges(unsigned threads, std::size_t n, F&& part) {
  run_parts(threads, [&](unsigned t) { part(t, n * t / threads, n * (t + 1) / threads); });
}
