// ufm: the analysis of units from their circuit databases.
//
//   ufm COMMAND [ARGUMENTS] [OPTIONS]
//
// The commands (analyse, import, check, stats, dot, report, scan, cut) are
// each in a file of their own in src/commands, listed in
// src/commands/commands.cpp; every one takes --threads N.  This file parses
// the command line and runs the command named.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "commands/commands.h"
#include "commands/pipeline.h"
#include "shard/shard_session.h"

namespace {

int run_ufm(int argc, char** argv) {
  CLI::App app{"ufm - RTL test analysis of units from their circuit databases", "ufm"};
  app.set_version_flag("--version", std::string("ufm, version: 0.4.1.196"));
  app.require_subcommand(1);
  // Set before the commands are added, so that their help ends with it too.
  app.footer(
      "Exit status: 0 success; 1 wrong command line; 2 a file cannot be read or written (the error text "
      "follows on standard error); 3 (check) the model fails a check; 4 not enough memory (the step that "
      "stopped and what it needed follow on standard error).");

  std::vector<std::unique_ptr<tcommand>> commands = make_commands();
  std::vector<CLI::App*> parsers;
  for (const auto& c : commands) parsers.push_back(add_command(app, *c));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 1;
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (!parsers[i]->parsed()) continue;
    if (shard_rank() == 0) return run_command(*commands[i], std::cout, std::cerr);
    // The other processes of a run that mpirun started: silent, and only
    // where the command shares its work out; rank 0 reports for all.
    if (!commands[i]->shares_out()) return 0;
    return run_command(*commands[i], discard_stream(), discard_stream());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const tshard_session session(argc, argv);
    return run_ufm(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cout << std::flush;
    std::cerr << kNoMemory << "\n";
    return 4;
  } catch (const std::exception& e) {
    // Nothing of ours throws on purpose: say what did, rather than end by
    // the runtime's hand.
    std::cout << std::flush;
    std::cerr << "ERROR: " << e.what() << "\n";
    return 2;
  }
}
