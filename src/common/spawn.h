// Runs another program as a child process with an argument vector (never
// through a shell, so no argument is read as a command) and waits for it.
#pragma once

#include <string>
#include <vector>

// args[0] is looked up in PATH.  True when the program ran and exited with
// status 0; otherwise `why` says what happened.
bool run_program(const std::vector<std::string>& args, std::string& why);
