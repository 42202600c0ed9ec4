#include "commands/command.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <new>
#include <stdexcept>
#include <streambuf>

#include "commands/pipeline.h"
#include "common/errors.h"
#include "common/memory_limit.h"
#include "common/thread_budget.h"

CLI::App* add_command(CLI::App& app, tcommand& command) {
  CLI::App* sub = app.add_subcommand(command.name(), command.help());
  command.add_options(*sub);
  if (sub->get_option_no_throw("--threads") == nullptr) sub->add_option("--threads", command.threads, kThreadsHelp);
  if (command.guards_memory() && sub->get_option_no_throw("--memory-limit") == nullptr)
    sub->add_option("--memory-limit", command.memory_limit_mib, kMemoryLimitHelp);
  return sub;
}

std::ostream& discard_stream() {
  class tdiscard : public std::streambuf {
   protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  };
  static thread_local tdiscard buffer;
  static thread_local std::ostream stream(&buffer);
  return stream;
}

void apply_threads(unsigned threads) { set_thread_budget(threads); }

bool output_written(std::ostream& out, std::ostream& err) {
  errno = 0;
  out.flush();
  // The C stream behind std::cout holds what it could not write yet: its
  // flush gives the reason afresh even after an earlier write failed.
  if (&out == &std::cout && (std::fflush(stdout) != 0 || std::ferror(stdout))) out.setstate(std::ios::badbit);
  if (out) return true;
  note_system_error(errno);
  err << write_error_text("standard output") << '\n';
  return false;
}

int run_command(tcommand& command, std::ostream& out, std::ostream& err) {
  apply_threads(command.threads);
  // The commands end with a message when memory runs out, not by the
  // system's hand.
  if (command.guards_memory()) {
    if (command.memory_limit_mib > 0) set_memory_limit(command.memory_limit_mib << 20);
    guard_address_space();
  }
  try {
    const int rc = command.run(out, err);
    return output_written(out, err) || rc != 0 ? rc : 2;
  } catch (const tlimit_error& e) {
    // A step that checked its budget names what did not fit.
    out << std::flush;
    err << kNoMemory << " (" << e.what() << ")\n";
    return 4;
  } catch (const std::bad_alloc&) {
    out << std::flush;
    err << kNoMemory << " (limit " << size_text(memory_limit()) << ")\n";
    return 4;
  } catch (const std::logic_error& e) {
    // A result that failed its own check (the fewest-register solvers
    // verify every answer): say so rather than print a wrong answer.
    out << std::flush;
    err << "ERROR: internal check failed: " << e.what() << "\n";
    return 2;
  }
}
