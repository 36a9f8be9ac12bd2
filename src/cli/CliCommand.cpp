/*
 * Collects the commands registered during static initialisation and keeps them sorted by name for
 * Commands().
 */
#include "CliCommand.h"

#include <algorithm>
#include <cstring>

namespace tw::cli {
namespace {
std::vector<CliCommand>& Registry() {
  // It is built on first use, so a registration from any file's static initialiser finds it
  // already constructed.
  static std::vector<CliCommand> commands;
  return commands;
}
}  // namespace

bool RegisterCommand(const CliCommand& command) {
  auto& r = Registry();
  r.push_back(command);
  std::sort(r.begin(), r.end(), [](const CliCommand& a, const CliCommand& b) { return std::strcmp(a.name, b.name) < 0; });
  return true;
}

const std::vector<CliCommand>& Commands() { return Registry(); }

}  // namespace tw::cli
