// The table of commands and what the framework gives every one of them:
// --threads, parsed and applied.
#include "commands/command.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "common/thread_budget.h"

namespace {

// The least command line of each command: its required arguments.
const std::map<std::string, std::vector<std::string>> kLeast = {
    {"analyse", {"db", "-o", "out.ufm"}},
    {"import", {"a.v", "-o", "db"}},
    {"check", {"m.ufm"}},
    {"stats", {"m.ufm"}},
    {"dot", {"m.ufm"}},
    {"report", {"m.ufm"}},
    {"scan", {"m.ufm"}},
    {"cut", {"m.ufm"}},
};

// Parses `ufm NAME ARGS...` with every command registered; the command
// parsed, or null when the line is wrong.
tcommand* parse(std::vector<std::unique_ptr<tcommand>>& commands, const std::string& name,
                std::vector<std::string> args) {
  CLI::App app{"ufm", "ufm"};
  std::vector<CLI::App*> parsers;
  for (const auto& c : commands) parsers.push_back(add_command(app, *c));
  args.insert(args.begin(), name);
  std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
  try {
    app.parse(args);
  } catch (const CLI::ParseError&) {
    return nullptr;
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (parsers[i]->parsed()) return commands[i].get();
  }
  return nullptr;
}

TEST(Commands, NamesAreUniqueAndEachHasACommandLineHere) {
  std::set<std::string> names;
  for (const auto& c : make_commands()) {
    EXPECT_TRUE(names.insert(c->name()).second) << c->name();
    EXPECT_TRUE(kLeast.contains(c->name())) << c->name() << " needs its least command line in this test";
    EXPECT_NE(std::string(c->help()), "") << c->name();
  }
}

TEST(Commands, EveryCommandTakesThreads) {
  for (const auto& [name, least] : kLeast) {
    std::vector<std::unique_ptr<tcommand>> commands = make_commands();
    tcommand* plain = parse(commands, name, least);
    ASSERT_NE(plain, nullptr) << name;
    EXPECT_EQ(plain->name(), name);
    EXPECT_EQ(plain->threads, 0u) << name;

    commands = make_commands();
    std::vector<std::string> args = least;
    args.insert(args.end(), {"--threads", "3"});
    tcommand* three = parse(commands, name, args);
    ASSERT_NE(three, nullptr) << name;
    EXPECT_EQ(three->threads, 3u) << name;

    for (const char* bad : {"x", "-1", "2.5"}) {
      commands = make_commands();
      args = least;
      args.insert(args.end(), {"--threads", bad});
      EXPECT_EQ(parse(commands, name, args), nullptr) << name << " --threads " << bad;
    }
  }
}

// The number becomes the process's thread budget, even on a run that
// fails at its first step.
TEST(Commands, ThreadsSetTheBudget) {
  std::vector<std::unique_ptr<tcommand>> commands = make_commands();
  tcommand* analyse = parse(commands, "analyse", {"/nonexistent/db", "-o", "/nonexistent/out.ufm", "--threads", "5"});
  ASSERT_NE(analyse, nullptr);
  std::ostringstream out, err;
  EXPECT_EQ(run_command(*analyse, out, err), 2);
  EXPECT_EQ(thread_budget(), 5u);
  set_thread_budget(0);
  EXPECT_NE(err.str().find("/nonexistent/db"), std::string::npos) << err.str();
}

}  // namespace
