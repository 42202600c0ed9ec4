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

// The memory a run may use, in bytes.  What the machine can give the
// process is taken the first time this is asked (machine_memory(): the
// memory available then, not the machine's total, capped by the control
// group's limit and the address-space limit); the room for what is mapped
// but not used (mapping_reserve) is kept inside it, and the rest is the
// limit, or the value set by set_memory_limit where that is lower.
std::uint64_t memory_limit();
// Sets the limit; 0 goes back to the automatic one.
void set_memory_limit(std::uint64_t bytes);

// The room kept for thread stacks, the allocator's per-thread arenas and
// other mappings that take address space without memory: 1 GiB and
// 128 MiB per core, but at most a quarter of what the machine can give.
std::uint64_t mapping_reserve(std::uint64_t machine, std::uint64_t cores);
// The limit a run plans with when the machine can give `machine` bytes and
// the user asked for `chosen` (0: none): what the machine gives less the
// reserve, or the chosen value where that is lower.
std::uint64_t planned_limit(std::uint64_t chosen, std::uint64_t machine, std::uint64_t reserve);
// The address-space limit for a run that plans with `limit`: the limit and
// the reserve, but never more than the machine can give.
std::uint64_t address_space_cap(std::uint64_t limit, std::uint64_t machine, std::uint64_t reserve);

// The memory the process holds now (its resident set), in bytes.
std::uint64_t resident_bytes();

// Whether `bytes` more fit in the limit beside what the process holds now.
bool room_for(std::uint64_t bytes);
// The error for a step that does not fit: "WHAT would need about BYTES more;
// F of the limit of L are free".
tlimit_error no_room(const std::string& what, std::uint64_t bytes);

// Makes allocations beyond the limit fail (std::bad_alloc) rather than let
// the process be killed for want of memory: sets the address-space limit to
// address_space_cap(memory_limit(), ...), never above what the machine can
// give nor above an address-space limit already set.  Does nothing under
// AddressSanitizer, which maps far more than it uses.
void guard_address_space();

// `bytes` rounded up to whole KiB below 1 MiB and to whole MiB above, as
// "5 KiB" or "12 MiB".
std::string size_text(std::uint64_t bytes);
