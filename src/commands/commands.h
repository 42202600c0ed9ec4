// The commands of `ufm`, one factory each, and their table.
#pragma once

#include <memory>
#include <vector>

#include "commands/command.h"

std::unique_ptr<tcommand> make_analyse_command();
std::unique_ptr<tcommand> make_import_command();
std::unique_ptr<tcommand> make_check_command();
std::unique_ptr<tcommand> make_stats_command();
std::unique_ptr<tcommand> make_dot_command();
std::unique_ptr<tcommand> make_report_command();
std::unique_ptr<tcommand> make_scan_command();
std::unique_ptr<tcommand> make_cut_command();

// Every command, in the order of `ufm --help`.
std::vector<std::unique_ptr<tcommand>> make_commands();
