#include "common/parts.h"

void tparts::take(unsigned t) noexcept {
  try {
    call_(part_, t);
  } catch (...) {
    failures_[t] = std::current_exception();
    failed_.store(true);
  }
}

void tparts::take() noexcept {
  for (unsigned t; !failed_.load() && (t = next_.fetch_add(1)) < n_;) take(t);
}

void tparts::run() {
  try {
    failures_.resize(n_);
  } catch (...) {
    // No room to keep the parts' failures: one thread runs them in turn.
    for (unsigned t = 0; t < n_; ++t) call_(part_, t);
    return;
  }
  worker_pool::offer(*this, n_ - 1);
  take(0);
  take();
  worker_pool::withdraw(*this);
  for (const std::exception_ptr& f : failures_) {
    if (f) std::rethrow_exception(f);
  }
}
