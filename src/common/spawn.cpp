#include "common/spawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

bool run_program(const std::vector<std::string>& args, std::string& why) {
  if (args.empty()) {
    why = "no program named";
    return false;
  }
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    why = "cannot run " + args[0] + ": " + std::strerror(rc);
    return false;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      why = "lost the process of " + args[0] + ": " + std::strerror(errno);
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  why = WIFEXITED(status) ? args[0] + " failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                          : args[0] + " was ended by signal " + std::to_string(WTERMSIG(status));
  return false;
}
