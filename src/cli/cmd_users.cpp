// telvana users: the PC's users.
#include "CliCommand.h"
#include "CliOutput.h"
#include "ConsoleUi.h"
#include "base/Cp949.h"
#include "phonebook/Users.h"

namespace tw::cli {
namespace {

int RunUsers(const QStringList& args) {
  const QString action = args.size() > 1 ? args[1] : QString();
  ConsoleUi ui;
  CUsers users;
  // Load fills the names and the stored choice before any action reads them.
  users.Load();
  if (action == QStringLiteral("list")) {
    // The stored user is marked with an asterisk; names are held in CP949 and turned into UTF-8
    // for the terminal.
    int current = users.StoredIndex();
    for (size_t i = 0; i < users.Names().size(); ++i)
      OutLine((int(i) == current ? QStringLiteral("* ") : QStringLiteral("  ")) + Q(Cp949ToUtf8(users.Names()[i])));
    return kExitOk;
  }
  if ((action == QStringLiteral("add") || action == QStringLiteral("delete")) && args.size() == 3) {
    // The argument is turned into CP949 to match the stored names.
    const std::string name = Utf8ToCp949(args[2].toStdString());
    if (action == QStringLiteral("add")) return users.Select(name, ui) >= 0 ? kExitOk : kExitFailure;
    // The deletion's confirmation is answered yes in advance, so a script is never asked.
    ui.SetDefaultAnswer(kIdYes);
    return users.Delete(name, ui) ? kExitOk : kExitFailure;
  }
  // Any other word or argument count ends here.
  Out(QStringLiteral("usage: telvana users list | add NAME | delete NAME\n"
                     "  add chooses the user (a new name is added); delete removes the user's phonebook too.\n"));
  return action == QStringLiteral("--help") ? kExitOk : kExitUsage;
}

}  // namespace
}  // namespace tw::cli

TELVANA_CLI_COMMAND("users", "The PC's users: list, add, delete.", tw::cli::RunUsers);
