// The process's worker threads.  Workers are started when work first asks
// for them and kept for the next work; at no time are more of them busy than
// the thread budget (common/thread_budget.h) leaves beside a calling thread.
//
// Work is shared, never handed off: the thread that needs it done offers it
// to the pool, works on it itself, and then withdraws it, waiting only for
// the helpers that joined while it was offered.  A part of the work is run
// by whoever takes it first, so work that no worker joined (a budget of one,
// every worker busy, a thread that could not be started, work offered from
// inside other work) is done by the calling thread alone and cannot wait for
// a worker that will never come.  The split-and-join (common/parts.h) and
// the ordered hand-over (common/in_order.h) are built on this.
#pragma once

#include <exception>
#include <functional>

class tworker_pool;

// Work that helpers may join.
class tshared_work {
 public:
  // Runs what is left of the work for one helper; returns when nothing is
  // left for it.  Failures are kept by the work, not thrown.
  virtual void help() noexcept = 0;

 protected:
  tshared_work() = default;
  tshared_work(const tshared_work&) = delete;
  tshared_work& operator=(const tshared_work&) = delete;
  ~tshared_work() = default;

 private:
  friend class tworker_pool;
  unsigned wanted_ = 0;  // helpers that may still join (under the pool's mutex)
  unsigned active_ = 0;  // helpers in help()
  bool queued_ = false;
};

namespace worker_pool {

// Up to `helpers` workers call work.help(), each once, as far as workers are
// idle or can be started within the budget.
void offer(tshared_work& work, unsigned helpers);
// No more helpers join `work`; returns once those that joined have returned.
void withdraw(tshared_work& work);

}  // namespace worker_pool

// A worker lent to a job that runs beside the caller until it ends (the
// background writer of common/file_output.h).  It counts against the
// budget while it runs.
class tlent_worker {
 public:
  tlent_worker() = default;
  tlent_worker(const tlent_worker&) = delete;
  tlent_worker& operator=(const tlent_worker&) = delete;
  ~tlent_worker();

  // Hands `job` to an idle worker, or one started for it; false, and the
  // job not run, when the budget or the system gives no thread.
  bool start(std::function<void()> job);
  // Waits for the job to end (at once when none was started) and throws
  // what it threw.
  void join();

 private:
  friend class tworker_pool;
  std::function<void()> job_;
  std::exception_ptr failure_;
  bool running_ = false;  // under the pool's mutex
  bool started_ = false;
};

// For the pool's tests.
namespace worker_pool_testing {

enum class tstart_failure { system_error, bad_alloc };
// The next `count` worker starts fail as the system fails them: with
// std::system_error, or with std::bad_alloc.
void fail_starts(unsigned count, tstart_failure kind);
// Ends every worker once it is idle, and waits for them: the next work
// starts workers of its own.
void retire_workers();
// The workers that run now.
unsigned live_workers();

}  // namespace worker_pool_testing
