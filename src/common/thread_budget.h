// The threads the process may keep busy at once: the calling thread and the
// worker pool's threads together (src/common/worker_pool.h).  Set once by a
// tool's --threads option; what is threaded takes its helpers within it.
#pragma once

// Sets the budget; 0 (the default) makes it as many as the machine's cores.
void set_thread_budget(unsigned threads);
// The budget, one at least.
unsigned thread_budget();
// The machine's cores, one at least.
unsigned machine_cores();
