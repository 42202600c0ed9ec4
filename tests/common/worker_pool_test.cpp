// The worker pool's split-and-join and ordered hand-over: every part or item
// runs once and the result is that of one thread; a failure stops what has
// not started and surfaces once, the first by number; no thread that cannot
// be started, no budget of one and no work inside other work makes them
// hang or fail; the budget bounds the threads busy at once.
#include "common/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/in_order.h"
#include "common/parts.h"
#include "common/thread_budget.h"

namespace {

struct tbudget {
  explicit tbudget(unsigned n) { set_thread_budget(n); }
  ~tbudget() { set_thread_budget(0); }
};

struct tfailure : std::runtime_error {
  explicit tfailure(std::size_t i) : std::runtime_error(std::to_string(i)), at(i) {}
  std::size_t at;
};

// The threads that ran something, and the most of them inside at once.
class tthreads {
 public:
  void enter() {
    const unsigned now = inside_.fetch_add(1) + 1;
    for (unsigned m = most_.load(); now > m && !most_.compare_exchange_weak(m, now);) {
    }
    std::lock_guard lock(m_);
    ids_.insert(std::this_thread::get_id());
  }
  void leave() { inside_.fetch_sub(1); }
  std::size_t distinct() {
    std::lock_guard lock(m_);
    return ids_.size();
  }
  bool only_caller() {
    std::lock_guard lock(m_);
    return ids_.size() == 1 && *ids_.begin() == std::this_thread::get_id();
  }
  unsigned most() const { return most_.load(); }

 private:
  std::atomic<unsigned> inside_{0}, most_{0};
  std::mutex m_;
  std::set<std::thread::id> ids_;
};

// Work that takes a moment, so that threads overlap.
std::uint64_t spin(std::uint64_t seed) {
  volatile std::uint64_t x = seed;
  for (int k = 0; k < 20000; ++k) x = x * 6364136223846793005u + 1442695040888963407u;
  return x;
}

// Items 0..n-1 made and consumed in order: item i is spin(i); produce fails
// at the numbers in `fail`; returns the items consumed.
std::vector<std::uint64_t> ordered(std::size_t n, tin_order_options o, const std::set<std::size_t>& fail,
                                   tthreads* threads = nullptr) {
  std::vector<std::uint64_t> got;
  tin_order<std::uint64_t> order(n, o);
  order.run([] { return 0; },
            [&](int&, std::size_t i, std::uint64_t& item) {
              if (threads) threads->enter();
              item = spin(i);
              if (threads) threads->leave();
              if (fail.count(i)) throw tfailure(i);
            },
            [&](std::size_t i, std::uint64_t& item) {
              EXPECT_EQ(i, got.size());
              got.push_back(item);
              return true;
            });
  return got;
}

std::vector<std::uint64_t> expected(std::size_t n) {
  std::vector<std::uint64_t> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(spin(i));
  return v;
}

TEST(WorkerPool, EveryPartOnceWithinTheBudget) {
  for (unsigned budget : {1u, 2u, 3u, 8u}) {
    tbudget b(budget);
    tthreads threads;
    std::vector<std::atomic<int>> runs(40);
    run_parts(40, [&](unsigned t) {
      threads.enter();
      spin(t);
      ++runs[t];
      threads.leave();
    });
    for (auto& r : runs) EXPECT_EQ(r.load(), 1) << budget;
    EXPECT_LE(threads.most(), budget);
    if (budget == 1) {
      EXPECT_TRUE(threads.only_caller());
    }

    tthreads producers;
    EXPECT_EQ(ordered(300, {.window = 5}, {}, &producers), expected(300)) << budget;
    EXPECT_LE(producers.most(), budget);
    if (budget == 1) {
      EXPECT_TRUE(producers.only_caller());
    }
  }
}

TEST(WorkerPool, FailingPartStopsTheRestAndSurfacesOnce) {
  for (unsigned budget : {1u, 2u, 4u}) {
    tbudget b(budget);
    std::atomic<unsigned> ran{0};
    // Parts 2 and 5 fail: part 2 is taken before part 5, so it has run and
    // its failure is the one thrown, whichever ended first.
    try {
      run_parts(1000, [&](unsigned t) {
        ++ran;
        if (t == 2 || t == 5) throw tfailure(t);
        spin(t);
      });
      ADD_FAILURE() << "nothing thrown";
    } catch (const tfailure& f) {
      EXPECT_EQ(f.at, 2u);
    }
    // One thread stops right after the failure; more take a few parts more.
    if (budget == 1) {
      EXPECT_EQ(ran.load(), 3u);
    }
    EXPECT_LT(ran.load(), 500u) << budget;
  }
}

TEST(WorkerPool, OrderedHandOverUnderFailures) {
  // What one thread would hand over before meeting the first failure.
  struct tcase {
    unsigned budget;
    std::size_t window;
    std::set<std::size_t> fail;
  };
  const tcase cases[] = {
      {1, 0, {37}}, {4, 3, {37}}, {4, 50, {37, 12}}, {8, 1, {0}}, {3, 16, {99}}, {8, 200, {60, 37}},
  };
  for (const tcase& c : cases) {
    tbudget b(c.budget);
    const std::size_t first = *c.fail.begin();
    std::vector<std::uint64_t> got;
    try {
      tin_order<std::uint64_t> order(100, {.window = c.window});
      order.run([] { return 0; },
                [&](int&, std::size_t i, std::uint64_t& item) {
                  item = spin(i);
                  if (c.fail.count(i)) throw tfailure(i);
                },
                [&](std::size_t, std::uint64_t& item) {
                  got.push_back(item);
                  return true;
                });
      ADD_FAILURE() << "nothing thrown";
    } catch (const tfailure& f) {
      EXPECT_EQ(f.at, first);
    }
    EXPECT_EQ(got, expected(first)) << c.budget << " " << c.window;
  }
}

TEST(WorkerPool, ConsumerEndsTheRun) {
  tbudget b(4);
  for (bool throws : {false, true}) {
    std::vector<std::size_t> got;
    auto run = [&] {
      tin_order<std::uint64_t> order(200, {.window = 8});
      order.run([] { return 0; },
                [&](int&, std::size_t i, std::uint64_t& item) {
                  item = spin(i);
                  if (i == 30) throw tfailure(i);  // after the end: never thrown
                },
                [&](std::size_t i, std::uint64_t&) {
                  got.push_back(i);
                  if (throws && i == 20) throw tfailure(i);
                  return i < 20;
                });
    };
    if (throws) {
      EXPECT_THROW(run(), tfailure);
    } else {
      EXPECT_NO_THROW(run());
    }
    std::vector<std::size_t> want(21);
    std::iota(want.begin(), want.end(), 0);
    EXPECT_EQ(got, want);
  }
}

// Each item waits for the one before it, as the path search's sources wait
// for earlier ones: a failure must wake the waiters, not leave them asleep.
TEST(WorkerPool, WaitersWakeWhenAnItemFails) {
  for (unsigned budget : {1u, 2u, 8u}) {
    tbudget b(budget);
    for (std::size_t fail : {std::size_t{0}, std::size_t{17}, std::size_t{63}}) {
      tin_order<std::size_t> order(64, {.window = 16});
      std::size_t consumed = 0;
      EXPECT_THROW(order.run([] { return 0; },
                             [&](int&, std::size_t i, std::size_t& item) {
                               spin(i);
                               if (i == fail) throw tfailure(i);
                               if (i > 0 && !order.wait_made(i - 1)) throw std::logic_error("given up");
                               item = i;
                             },
                             [&](std::size_t i, std::size_t& item) {
                               EXPECT_EQ(item, i);
                               ++consumed;
                               return true;
                             }),
                   tfailure);
      EXPECT_EQ(consumed, fail);
    }
  }
}

TEST(WorkerPool, NestedWorkEndsAtAnyBudget) {
  for (unsigned budget : {1u, 2u, 5u}) {
    tbudget b(budget);
    std::vector<std::uint64_t> sums(6, 0);
    run_parts(6, [&](unsigned t) {
      std::vector<std::uint64_t> inner(5, 0);
      run_parts(5, [&](unsigned u) { inner[u] = ordered(20, {.window = 2}, {}).back() + t + u; });
      sums[t] = std::accumulate(inner.begin(), inner.end(), std::uint64_t{0});
    });
    const std::uint64_t last = spin(19);
    for (unsigned t = 0; t < 6; ++t) EXPECT_EQ(sums[t], 5 * (last + t) + 10) << budget;
    // Parts inside the items of an ordered run.
    tin_order<std::uint64_t> order(30, {});
    std::vector<std::uint64_t> got;
    order.run([] { return 0; },
              [&](int&, std::size_t i, std::uint64_t& item) {
                std::atomic<std::uint64_t> s{0};
                run_parts(4, [&](unsigned u) { s += spin(i) + u; });
                item = s.load();
              },
              [&](std::size_t i, std::uint64_t& item) {
                EXPECT_EQ(item, 4 * spin(i) + 6);
                got.push_back(i);
                return true;
              });
    EXPECT_EQ(got.size(), 30u);
  }
}

// No thread can be started: everything runs on the calling thread, nothing
// escapes; the lent worker is refused.
TEST(WorkerPool, ThreadsThatCannotBeStarted) {
  using worker_pool_testing::tstart_failure;
  for (tstart_failure kind : {tstart_failure::system_error, tstart_failure::bad_alloc}) {
    tbudget b(6);
    worker_pool_testing::retire_workers();
    worker_pool_testing::fail_starts(1000, kind);
    tthreads threads;
    std::vector<int> runs(20, 0);
    run_parts(20, [&](unsigned t) {
      threads.enter();
      ++runs[t];
      threads.leave();
    });
    EXPECT_EQ(runs, std::vector<int>(20, 1));
    EXPECT_TRUE(threads.only_caller());
    tthreads producers;
    EXPECT_EQ(ordered(50, {}, {}, &producers), expected(50));
    EXPECT_TRUE(producers.only_caller());
    tlent_worker lent;
    bool ran = false;
    EXPECT_FALSE(lent.start([&] { ran = true; }));
    lent.join();
    EXPECT_FALSE(ran);
    EXPECT_EQ(worker_pool_testing::live_workers(), 0u);
    // Some starts fail: the work is shared by those that started.
    worker_pool_testing::fail_starts(2, kind);
    EXPECT_EQ(ordered(200, {.window = 4}, {}), expected(200));
    worker_pool_testing::fail_starts(0, kind);
  }
}

TEST(WorkerPool, LentWorkerRunsBesideTheCaller) {
  tbudget b(3);
  std::atomic<bool> go{false};
  tlent_worker lent;
  // The job waits for the caller: it runs on a thread of its own.
  ASSERT_TRUE(lent.start([&] {
    while (!go.load()) std::this_thread::yield();
  }));
  std::vector<int> runs(8, 0);
  run_parts(8, [&](unsigned t) { ++runs[t]; });
  go = true;
  lent.join();
  EXPECT_EQ(runs, std::vector<int>(8, 1));
  // What the job threw comes out of join().
  ASSERT_TRUE(lent.start([] { throw tfailure(7); }));
  EXPECT_THROW(lent.join(), tfailure);
  // A budget of one lends nothing.
  set_thread_budget(1);
  EXPECT_FALSE(lent.start([] {}));
}

}  // namespace
