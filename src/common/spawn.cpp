/*
 * Runs a program, waits for it to end and reports success only for exit status 0; otherwise `why`
 * says what went wrong. Only a failed start sets spawn_error to a nonzero value, so a caller can
 * tell it from a program that ran and failed.
 */
#include "common/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

bool run_program(const std::vector<std::string>& args, std::string& why, const std::string& output,
                 const std::string& name, int* spawn_error) {
  if (spawn_error) *spawn_error = 0;
  if (args.empty()) {
    why = "no program named";
    return false;
  }
  const std::string& shown = name.empty() ? args[0] : name;
  // argv needs writable, null-terminated strings; its pointers lead into this copy, which must
  // stay unchanged until the spawn.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  // The actions run in order, so standard error joins standard output after that has been sent to
  // the file.
  if (!output.empty()) {
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (spawn_error) *spawn_error = rc;
    why = "cannot run " + args[0] + ": " + std::strerror(rc);
    return false;
  }
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR waits again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      why = "lost the process of " + shown + ": " + std::strerror(errno);
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  why = WIFEXITED(status) ? shown + " failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                          : shown + " was ended by signal " + std::to_string(WTERMSIG(status));
  return false;
}
