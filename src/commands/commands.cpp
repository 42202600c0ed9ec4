/*
 * Builds the command list by calling each factory of a fixed table once, so a command missing from
 * the table is missing from the program.
 */
#include "commands/commands.h"

std::vector<std::unique_ptr<tcommand>> make_commands() {
  using tfactory = std::unique_ptr<tcommand> (*)();
  static constexpr tfactory kTable[] = {
      make_analyse_command, make_import_command, make_check_command, make_stats_command,
      make_dot_command,     make_report_command, make_scan_command,  make_cut_command,
  };
  std::vector<std::unique_ptr<tcommand>> all;
  for (tfactory make : kTable) all.push_back(make());
  return all;
}
