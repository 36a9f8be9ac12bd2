#pragma once
// The command-line tool's commands register themselves here; each file
// cmd_<name>.cpp holds one command word and its sub-commands.
#include <QStringList>
#include <vector>

namespace tw::cli {

// Exit statuses shared by every command (link commands add their own, see --help).
enum ExitStatus : int {
  kExitOk = 0,
  kExitFailure = 1,  // the operation failed; the message went to stderr
  kExitUsage = 2,    // wrong arguments
};

// args[0] is the program name with the command word ("telvana picture"), the
// rest are the command's own arguments.
using CliHandler = int (*)(const QStringList& args);

struct CliCommand {
  const char* name;
  const char* summary;
  CliHandler run;
};

bool RegisterCommand(const CliCommand& command);
const std::vector<CliCommand>& Commands();

}  // namespace tw::cli

#define TELVANA_CLI_CONCAT2(a, b) a##b
#define TELVANA_CLI_CONCAT(a, b) TELVANA_CLI_CONCAT2(a, b)
#define TELVANA_CLI_COMMAND(name, summary, handler)                               \
  static const bool TELVANA_CLI_CONCAT(tw_cli_registered_, __COUNTER__) [[maybe_unused]] = \
      ::tw::cli::RegisterCommand({name, summary, handler})
