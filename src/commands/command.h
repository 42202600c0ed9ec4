// A command of `ufm`: its name, its one-line help, its arguments and
// options, and its run.  Each command lives in a file of its own and is
// registered in the table of commands.cpp; tools/ufm.cpp parses the command
// line and runs the command named.
//
// Every command takes --threads N; a command may add it itself (with a help
// text of its own, where it wants it among its options), or the framework
// adds it after the command's options.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <ostream>

class tcommand {
 public:
  virtual ~tcommand() = default;

  virtual const char* name() const = 0;
  virtual const char* help() const = 0;
  // Adds the command's arguments and options to its subcommand `app`.
  virtual void add_options(CLI::App& app) = 0;
  // Runs the parsed command: its output on `out`, errors on `err`.  Returns
  // the exit status.
  virtual int run(std::ostream& out, std::ostream& err) = 0;

  // Whether the run is held to the memory limit (common/memory_limit.h):
  // every command but the import, whose Yosys run has limits of its own.
  virtual bool guards_memory() const { return true; }
  // Whether every process of a run that mpirun started takes part
  // (shard/shard_session.h); the other commands run on rank 0 alone.
  virtual bool shares_out() const { return false; }
  // The analysis model the run builds, when it builds one.

  unsigned threads = 0;                // --threads: 0 for as many as the machine has
  std::uint64_t memory_limit_mib = 0;  // the command's --memory-limit, 0 for the automatic limit
};

// A stream that discards what is written to it, for the progress of a
// command run with --quiet.
std::ostream& discard_stream();

// The help text of --threads for the commands that do not word it themselves.
inline constexpr const char* kThreadsHelp =
    "Threads to use (default 0: as many as the machine has); the result is the same whatever the number";

// The help text of --memory-limit for the commands held to the memory limit
// that do not word it themselves.
inline constexpr const char* kMemoryLimitHelp =
    "Memory the command may take, in MiB (default: the memory available when the run starts, or the control "
    "group's limit where lower); a step that would take more stops with exit 4";

// Adds `command` to `app` as a subcommand, its options, --threads and, where
// the command is held to the memory limit, --memory-limit.
CLI::App* add_command(CLI::App& app, tcommand& command);

// Applies --threads: sets the process's thread budget, `threads` or, for 0,
// as many as the machine has cores.
void apply_threads(unsigned threads);

// Flushes `out`, a command's standard output (std::cout's C stream too);
// false, with the message and the system's reason on `err`, when any of
// it could not be written.
bool output_written(std::ostream& out, std::ostream& err);

// Runs a parsed command: applies its threads and its memory limit, runs it
// and turns memory running out (exit status 4) and a failed check of a
// result (2) into a message on `err`.  A run that succeeded but whose
// output could not all be written ends with exit status 2.
int run_command(tcommand& command, std::ostream& out, std::ostream& err);
