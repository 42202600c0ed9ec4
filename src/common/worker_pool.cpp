/*
 * Keeps detached threads that take queued shared work or run one lent job, with the queue and the
 * counts under one mutex. offer() queues work and wakes or starts workers; loop() takes it through
 * take_work(), runs it unlocked and reports on left_, where withdraw(), join() and retire() wait.
 * The queue holds bare pointers, so offered work must be withdrawn before it is destroyed. A free
 * worker takes queued work only while busy_ is below what the budget leaves.
 */
#include "common/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "common/thread_budget.h"

class tworker_pool {
 public:
  // Never destroyed: workers may still wait for work while the program ends.
  static tworker_pool& get() {
    static tworker_pool* pool = new tworker_pool;
    return *pool;
  }

  void offer(tshared_work& work, unsigned helpers);
  void withdraw(tshared_work& work);
  bool lend(tlent_worker& lent);
  void join(tlent_worker& lent);

  void fail_starts(unsigned count, worker_pool_testing::tstart_failure kind);
  void retire();
  unsigned live();

 private:
  struct tworker {
    tlent_worker* lent = nullptr;  // a job lent to this worker
    bool waiting = false;          // idle, counted in idle_
  };

  // The workers that may be busy beside one calling thread.
  static unsigned room() { return thread_budget() - 1; }
  bool has_room() const { return busy_ < room(); }
  // Starts a worker; false when no thread can be had.  Under m_.
  bool start(tlent_worker* lent);
  void loop(tworker& me);
  tshared_work* take_work();

  std::mutex m_;
  std::condition_variable wake_;  // for idle workers
  std::condition_variable left_;  // for callers waiting for helpers to leave
  std::deque<tshared_work*> queue_;
  std::list<tworker> workers_;  // stable places
  unsigned idle_ = 0;           // waiting for work
  unsigned busy_ = 0;           // in help() or a lent job
  unsigned live_ = 0;
  bool retiring_ = false;
  unsigned fail_starts_ = 0;
  worker_pool_testing::tstart_failure failure_kind_ = worker_pool_testing::tstart_failure::system_error;
};

bool tworker_pool::start(tlent_worker* lent) {
  try {
    if (fail_starts_ > 0) {
      --fail_starts_;
      if (failure_kind_ == worker_pool_testing::tstart_failure::bad_alloc) throw std::bad_alloc();
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    workers_.emplace_back();
    tworker& w = workers_.back();
    w.lent = lent;
    try {
      // The new thread first waits for m_, which the caller of start() holds, so live_ and busy_
      // are counted before it looks at them.
      std::thread([this, &w] { loop(w); }).detach();
    } catch (...) {
      // No thread runs this entry, so it is taken out before the failure becomes a false result.
      workers_.pop_back();
      throw;
    }
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  ++live_;
  if (lent != nullptr) ++busy_;
  return true;
}

tshared_work* tworker_pool::take_work() {
  if (queue_.empty() || !has_room()) return nullptr;
  tshared_work* work = queue_.front();
  // With wanted_ at 2, the first taker leaves the work queued and the second removes it.
  if (--work->wanted_ == 0) {
    queue_.pop_front();
    work->queued_ = false;
  }
  ++work->active_;
  ++busy_;
  return work;
}

void tworker_pool::loop(tworker& me) {
  std::unique_lock lock(m_);
  for (;;) {
    if (tlent_worker* lent = me.lent) {
      me.lent = nullptr;
      lock.unlock();
      try {
        lent->job_();
      } catch (...) {
        lent->failure_ = std::current_exception();
      }
      lock.lock();
      // Once running_ is false and the lock is released, join() may return and the object be
      // destroyed, so lent is not touched again.
      lent->running_ = false;
      --busy_;
      left_.notify_all();
      continue;
    }
    if (retiring_) break;
    if (tshared_work* work = take_work()) {
      lock.unlock();
      work->help();
      lock.lock();
      --busy_;
      if (--work->active_ == 0) left_.notify_all();
      continue;
    }
    me.waiting = true;
    ++idle_;
    wake_.wait(lock);
    // lend() clears waiting and lowers idle_ itself; a worker woken in another way does both here,
    // so idle_ drops once per wait.
    if (me.waiting) {
      me.waiting = false;
      --idle_;
    }
  }
  --live_;
  left_.notify_all();
}

void tworker_pool::offer(tshared_work& work, unsigned helpers) {
  std::lock_guard lock(m_);
  if (helpers == 0 || !has_room()) return;
  work.wanted_ = helpers;
  work.queued_ = true;
  queue_.push_back(&work);
  // Idle workers come first; new ones make up what they lack.
  const unsigned can = std::min(helpers, room() - busy_);
  // With 3 helpers wanted, room for 7, 5 busy and 1 idle, can is 2 and one worker is started. A
  // failed start just ends the loop, since the caller works on it too.
  for (unsigned k = idle_; k < can && live_ < room() && start(nullptr); ++k) {
  }
  if (helpers == 1) {
    wake_.notify_one();
  } else {
    wake_.notify_all();
  }
}

void tworker_pool::withdraw(tshared_work& work) {
  std::unique_lock lock(m_);
  if (work.queued_) {
    queue_.erase(std::find(queue_.begin(), queue_.end(), &work));
    work.queued_ = false;
  }
  work.wanted_ = 0;
  // Helpers already inside help() still use the work, so the caller waits until the last has left.
  left_.wait(lock, [&] { return work.active_ == 0; });
}

bool tworker_pool::lend(tlent_worker& lent) {
  std::lock_guard lock(m_);
  if (!has_room()) return false;
  lent.running_ = true;
  for (tworker& w : workers_) {
    if (w.waiting) {
      w.waiting = false;
      --idle_;
      w.lent = &lent;
      ++busy_;
      // All are woken because notify_one could pick a worker other than the chosen one.
      wake_.notify_all();
      return true;
    }
  }
  if (live_ < room() && start(&lent)) return true;
  lent.running_ = false;
  return false;
}

void tworker_pool::join(tlent_worker& lent) {
  std::unique_lock lock(m_);
  left_.wait(lock, [&] { return !lent.running_; });
}

void tworker_pool::fail_starts(unsigned count, worker_pool_testing::tstart_failure kind) {
  std::lock_guard lock(m_);
  fail_starts_ = count;
  failure_kind_ = kind;
}

void tworker_pool::retire() {
  std::unique_lock lock(m_);
  retiring_ = true;
  wake_.notify_all();
  left_.wait(lock, [&] { return live_ == 0; });
  // Ended workers leave their entries in the list; with live_ at 0 no thread refers to them any
  // more.
  workers_.clear();
  idle_ = 0;
  retiring_ = false;
}

unsigned tworker_pool::live() {
  std::lock_guard lock(m_);
  return live_;
}

void worker_pool::offer(tshared_work& work, unsigned helpers) { tworker_pool::get().offer(work, helpers); }
void worker_pool::withdraw(tshared_work& work) { tworker_pool::get().withdraw(work); }

// Waits so that the job cannot outlive the object that holds it; a stored failure is dropped here,
// not thrown.
tlent_worker::~tlent_worker() {
  if (!started_) return;
  tworker_pool::get().join(*this);
}

bool tlent_worker::start(std::function<void()> job) {
  // An earlier job is waited for first, and its exception leaves from here before the new job is
  // taken.
  join();
  job_ = std::move(job);
  failure_ = nullptr;
  started_ = tworker_pool::get().lend(*this);
  return started_;
}

void tlent_worker::join() {
  if (!started_) return;
  tworker_pool::get().join(*this);
  // Cleared before the rethrow, so that a second join() or the destructor returns at once.
  started_ = false;
  if (std::exception_ptr f = std::exchange(failure_, nullptr)) std::rethrow_exception(f);
}

void worker_pool_testing::fail_starts(unsigned count, tstart_failure kind) {
  tworker_pool::get().fail_starts(count, kind);
}
void worker_pool_testing::retire_workers() { tworker_pool::get().retire(); }
unsigned worker_pool_testing::live_workers() { return tworker_pool::get().live(); }
