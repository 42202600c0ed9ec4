// Runs another program as a child process with an argument vector (never
// through a shell, so no argument is read as a command) and waits for it.
#pragma once

#include <string>
#include <vector>

// args[0] is looked up in PATH.  True when the program ran and exited with
// status 0; otherwise `why` says what happened, naming the program `name`
// (args[0] when empty), and `spawn_error` (when given) holds the error of a
// program that could not be started, 0 otherwise.  With `output`, the
// program reads nothing and writes its standard output and error there.
bool run_program(const std::vector<std::string>& args, std::string& why, const std::string& output = "",
                 const std::string& name = "", int* spawn_error = nullptr);
