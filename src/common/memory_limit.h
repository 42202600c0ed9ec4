// How much memory a run may take, and what a step does that would take more:
// it stops with a tlimit_error that says what it needed, instead of growing
// until the operating system ends the process.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class tlimit_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The memory a run may use, in bytes: the value set by set_memory_limit, or
// else what the machine could give the process the first time this was
// asked (machine_memory(): the memory available then, not the machine's
// total, capped by the control group's limit and the address-space limit).
std::uint64_t memory_limit();
// Sets the limit; 0 goes back to the automatic one.
void set_memory_limit(std::uint64_t bytes);

// The memory the process holds now (its resident set), in bytes.
std::uint64_t resident_bytes();

// Makes allocations beyond the limit fail (std::bad_alloc) rather than let
// the process be killed for want of memory: sets the address-space limit to
// memory_limit() plus room for what is mapped but not used (1 GiB, and
// 128 MiB per core for thread stacks and the allocator's per-thread
// arenas).  Does nothing under AddressSanitizer, which maps far more than
// it uses.
void guard_address_space();

// `bytes` rounded up to whole KiB below 1 MiB and to whole MiB above, as
// "5 KiB" or "12 MiB".
std::string size_text(std::uint64_t bytes);
