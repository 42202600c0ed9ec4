// Items made side by side and handed over in order: the calling thread
// consumes item 0, 1, 2, ... while it and the worker pool's helpers
// (common/worker_pool.h) produce the items after it, at most `window` ahead
// of the one consumed.  What is consumed, and in which order, is what one
// thread producing and consuming each item in turn would consume, whatever
// the threads:
// - a failure (an exception) of producing item i stops the items after it:
//   the items before i are still handed over, and then it is thrown on,
//   once, as one thread would have thrown it (so the first by number);
// - a consumer that returns false, or throws, ends the run there;
// - the calling thread produces every item no helper took, so a run with no
//   helper (a budget of one, every worker busy, a run inside other work)
//   goes on and ends as one with many;
// - item 0 is always made by the calling thread.
// Each thread that produces has a state of its own, made when it takes its
// first item.  Every flag that stops a wait is changed under the mutex of
// that wait.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "common/thread_budget.h"
#include "common/worker_pool.h"

struct tin_order_options {
  unsigned threads = 0;                      // the most that produce, the caller included; 0: the thread budget
  std::size_t window = 0;                    // items made ahead of the one consumed; 0: four per thread
  std::chrono::nanoseconds enlist_after{0};  // helpers asked for once the caller's own items took this long
};

template <class T>
class tin_order {
 public:
  tin_order(std::size_t n, const tin_order_options& options = {});
  tin_order(const tin_order&) = delete;
  tin_order& operator=(const tin_order&) = delete;

  // Runs the items: make() gives a thread's state, produce(state, i, item)
  // fills the item of number i (an item is reused: it holds what its last
  // use left), consume(i, item) takes it over and returns whether to go on.
  // Throws what a producer or the consumer threw; once.
  template <class Make, class Produce, class Consume>
  void run(Make&& make, Produce&& produce, Consume&& consume);

  // For a producer: waits until item i (one taken already, as every item
  // before the producer's own is) is made; false when it never will be
  // (the run ends before it).
  bool wait_made(std::size_t i);
  // Whether item i will not be handed over: a producer may give it up.
  bool dropped(std::size_t i) {
    std::lock_guard lock(m_);
    return i >= end_;
  }
  // The threads that may produce.
  unsigned threads() const { return threads_; }

 private:
  template <class Make, class Produce>
  class thelpers;

  // Produces item i into its slot with the state `st`, made at first use.
  template <class State, class Make, class Produce>
  void make_item(std::optional<State>& st, Make& make, Produce& produce, std::size_t i) noexcept;
  void fail(std::size_t i, std::exception_ptr e);  // under m_
  bool made(std::size_t i) const { return i < consumed_ || (i < next_ && ready_[i % window_]); }
  bool can_take() const { return next_ < end_ && next_ < consumed_ + window_; }

  const std::size_t n_;
  const unsigned threads_;
  const std::size_t window_;
  const std::chrono::nanoseconds enlist_after_;
  std::vector<T> items_;     // item i in items_[i % window_]
  std::vector<char> ready_;  // the slot's item is made, under m_
  std::mutex m_;
  std::condition_variable made_cv_;  // the consumer and wait_made
  std::condition_variable room_cv_;  // helpers waiting for room in the window
  std::size_t next_ = 0;             // the first item not taken
  std::size_t consumed_ = 0;
  std::size_t end_;             // no item from here on is taken or handed over
  std::exception_ptr failure_;  // of item end_, when a producer failed
};

template <class T>
tin_order<T>::tin_order(std::size_t n, const tin_order_options& options)
    : n_(n),
      threads_(static_cast<unsigned>(std::max<std::size_t>(
          1, std::min<std::size_t>({options.threads == 0 ? thread_budget() : options.threads, thread_budget(), n})))),
      window_(std::max<std::size_t>(1, std::min(n, options.window != 0 ? options.window : std::size_t{4} * threads_))),
      enlist_after_(options.enlist_after),
      items_(window_),
      ready_(window_, 0),
      end_(n) {}

template <class T>
void tin_order<T>::fail(std::size_t i, std::exception_ptr e) {
  if (i < end_) {
    end_ = i;
    failure_ = std::move(e);
  }
  made_cv_.notify_all();
  room_cv_.notify_all();
}

template <class T>
template <class State, class Make, class Produce>
void tin_order<T>::make_item(std::optional<State>& st, Make& make, Produce& produce, std::size_t i) noexcept {
  try {
    if (!st) st.emplace(make());
    produce(*st, i, items_[i % window_]);
  } catch (...) {
    std::lock_guard lock(m_);
    fail(i, std::current_exception());
    return;
  }
  std::lock_guard lock(m_);
  ready_[i % window_] = 1;
  made_cv_.notify_all();
}

template <class T>
bool tin_order<T>::wait_made(std::size_t i) {
  std::unique_lock lock(m_);
  made_cv_.wait(lock, [&] { return made(i) || i >= end_; });
  return made(i);
}

template <class T>
template <class Make, class Produce>
class tin_order<T>::thelpers final : public tshared_work {
 public:
  using tstate = std::decay_t<decltype(std::declval<Make&>()())>;
  thelpers(tin_order& o, Make& make, Produce& produce) : o_(o), make_(make), produce_(produce) {}
  void help() noexcept override {
    std::optional<tstate> st;
    std::unique_lock lock(o_.m_);
    for (;;) {
      o_.room_cv_.wait(lock, [&] { return o_.next_ >= o_.end_ || o_.can_take(); });
      if (o_.next_ >= o_.end_) return;
      const std::size_t i = o_.next_++;
      lock.unlock();
      o_.make_item(st, make_, produce_, i);
      lock.lock();
    }
  }

 private:
  tin_order& o_;
  Make& make_;
  Produce& produce_;
};

template <class T>
template <class Make, class Produce, class Consume>
void tin_order<T>::run(Make&& make, Produce&& produce, Consume&& consume) {
  using thelp = thelpers<std::remove_reference_t<Make>, std::remove_reference_t<Produce>>;
  thelp helpers(*this, make, produce);
  std::optional<typename thelp::tstate> st;
  const auto begin = std::chrono::steady_clock::now();
  bool offered = false;
  auto enlist = [&] {
    offered = true;
    worker_pool::offer(helpers, threads_ - 1);
  };
  // Ends the run: helpers waiting for room leave, and are waited for.
  auto finish = [&] {
    {
      std::lock_guard lock(m_);
      end_ = std::min(end_, consumed_);
      room_cv_.notify_all();
      made_cv_.notify_all();
    }
    if (offered) worker_pool::withdraw(helpers);
  };
  bool stopped = false;  // by the consumer
  std::unique_lock lock(m_);
  if (threads_ > 1 && enlist_after_.count() == 0 && n_ > 1) {
    // The first item is the caller's, taken before any helper comes.
    next_ = 1;
    lock.unlock();
    enlist();
    make_item(st, make, produce, 0);
    lock.lock();
  }
  while (consumed_ < end_) {
    const std::size_t slot = consumed_ % window_;
    if (ready_[slot]) {
      lock.unlock();
      bool go = false;
      try {
        go = consume(consumed_, items_[slot]);
      } catch (...) {
        finish();
        throw;
      }
      lock.lock();
      ready_[slot] = 0;
      ++consumed_;
      if (!go) {
        stopped = true;
        break;
      }
      room_cv_.notify_one();
      continue;
    }
    if (can_take()) {
      const std::size_t i = next_++;
      lock.unlock();
      make_item(st, make, produce, i);
      if (!offered && threads_ > 1 && std::chrono::steady_clock::now() - begin >= enlist_after_) enlist();
      lock.lock();
      continue;
    }
    made_cv_.wait(lock);
  }
  // A failure is thrown where one thread would have met it: when every item
  // before it has been handed over.
  const bool failed = !stopped && consumed_ == end_ && end_ < n_ && failure_;
  std::exception_ptr failure = failed ? failure_ : nullptr;
  lock.unlock();
  finish();
  if (failure) std::rethrow_exception(failure);
}
