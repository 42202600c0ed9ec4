/*
 * Guards the process's one set of knobs with a mutex, so that readers copy a whole set.
 */
#include "common/tuning.h"

#include <mutex>

namespace {

std::mutex m;
ttuning current;

}  // namespace

ttuning tuning() {
  std::lock_guard lock(m);
  return current;
}

void set_tuning(const ttuning& t) {
  std::lock_guard lock(m);
  current = t;
}
