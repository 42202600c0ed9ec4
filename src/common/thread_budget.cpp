/*
 * Keeps the chosen budget in one atomic, so threads can set and read it without a lock.
 */
#include "common/thread_budget.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

std::atomic<unsigned> chosen{0};

}  // namespace

void set_thread_budget(unsigned threads) { chosen.store(threads); }

unsigned thread_budget() {
  const unsigned n = chosen.load();
  return n != 0 ? n : machine_cores();
}

// hardware_concurrency() may return 0 when the count is unknown.
unsigned machine_cores() { return std::max(1u, std::thread::hardware_concurrency()); }
