// telvana groups: the phonebook's groups (written through to the handset when --port is given).
#include <QCommandLineParser>

#include "CliBook.h"
#include "CliCommand.h"
#include "CliOutput.h"
#include "base/Cp949.h"
#include "phonebook/Bells.h"

namespace tw::cli {
namespace {

// Dispatches the groups sub-command. args[1] is the action, and the remaining arguments are parsed
// with 'telvana groups ACTION' as the program name. Anything but the four actions prints usage;
// '--help' in the action place exits 0, anything else exits 2.
int RunGroups(const QStringList& args) {
  const QString action = args.size() > 1 ? args[1] : QString();
  QStringList rest = args.mid(2);
  rest.prepend(args[0] + QLatin1Char(' ') + action);
  if (action != QStringLiteral("list") && action != QStringLiteral("add") && action != QStringLiteral("edit") &&
      action != QStringLiteral("delete")) {
    Out(QStringLiteral("usage: telvana groups list|add|edit|delete --user NAME [--port P --password KEYS]\n"
                       "  add --name G [--secret] [--bell CODE | --bell-file FILE]\n"
                       "  edit --slot S [--name G] [--secret | --no-secret] [--bell CODE | --bell-file FILE]\n"
                       "  delete --slot S\n"));
    return action == QStringLiteral("--help") ? kExitOk : kExitUsage;
  }
  QCommandLineParser p;
  BookSession s;
  s.AddOptions(p, true);
  QCommandLineOption slot(QStringLiteral("slot"), QStringLiteral("The group's slot."), QStringLiteral("S"));
  QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The group's name."), QStringLiteral("G"));
  QCommandLineOption secret(QStringLiteral("secret"), QStringLiteral("Mark the group secret."));
  QCommandLineOption noSecret(QStringLiteral("no-secret"), QStringLiteral("Mark the group not secret."));
  QCommandLineOption bell(QStringLiteral("bell"), QStringLiteral("A built-in bell code (0: no group bell)."),
                          QStringLiteral("CODE"));
  QCommandLineOption bellFile(QStringLiteral("bell-file"), QStringLiteral("A melody file as the group bell."),
                              QStringLiteral("FILE"));
  for (const auto& o : {slot, name, secret, noSecret, bell, bellFile}) p.addOption(o);
  int status = 0;
  if (!ParseOrExit(p, args.size() > 1 ? rest : args, status)) return status;
  // needLink is false, so the command also works on the stored phonebook alone when no --port is
  // given.
  status = s.Open(p, false);
  if (status != kExitOk) return status;
  CPhoneBook& pb = s.Book();

  if (action == QStringLiteral("list")) {
    OutLine(QStringLiteral("slot\tid\t이름\t비밀\t벨지정"));
    // Slot 0 is skipped, and a slot whose name starts with a zero byte is unused.
    for (int i = 1; i < kGroupSlots; ++i) {
      const GroupRecord& g = pb.groups[i];
      if (!g.name[0]) continue;
      OutLine(QStringLiteral("%1\t%2\t%3\t%4\t%5")
                  .arg(i)
                  .arg(g.id)
                  .arg(Q(pb.GroupName(uint8_t(i))))
                  .arg(g.attribute == 1 ? QStringLiteral("비밀") : QString())
                  .arg(Q(GroupBellText(g.bell, g.bellFile))));
    }
    return s.Finish(kExitOk);
  }
  // An unset or non-numeric --slot gives 0, which edit and delete reject below; add ignores the
  // slot.
  int slotNo = p.value(slot).toInt();
  GroupRecord g;
  g.Clear();
  if (action != QStringLiteral("add")) {
    if (slotNo < 1 || slotNo >= kGroupSlots || !pb.groups[slotNo].name[0]) {
      ErrLine(QStringLiteral("telvana: --slot names no group"));
      return s.Finish(kExitUsage);
    }
    // Edit and delete start from the stored record so unset options keep its values; add starts
    // from a cleared record.
    g = pb.groups[slotNo];
  }
  if (p.isSet(name)) SetField(g.name, Utf8ToCp949(p.value(name).toStdString()));
  if (p.isSet(secret)) g.attribute = 1;
  // This is checked after --secret, so --no-secret wins when both are given.
  if (p.isSet(noSecret)) g.attribute = 0;
  if (p.isSet(bell)) g.bell = static_cast<int16_t>(p.value(bell).toInt());
  // A melody file overrides --bell: the bell code becomes -1 and the file name is stored in CP949.
  if (p.isSet(bellFile)) {
    g.bell = -1;
    SetField(g.bellFile, Utf8ToCp949(p.value(bellFile).toStdString()));
  }
  // AddGroup and EditGroup take no record argument; the new values reach the sync only through the
  // session's dialogs, so this must be set before those calls.
  s.dialogs.groupRecord = g;
  int r = 0;
  if (action == QStringLiteral("add")) {
    if (!s.Sync().CanAddGroup()) {
      ErrLine(QStringLiteral("telvana: the handset holds no more groups"));
      return s.Finish(kExitFailure);
    }
    r = s.Sync().AddGroup();
  } else if (action == QStringLiteral("edit")) {
    r = s.Sync().EditGroup(slotNo);
  } else {
    r = s.Sync().DeleteGroup(slotNo);
  }
  // Only a sync result of 1 counts as success.
  return s.Finish(r == 1 ? kExitOk : kExitFailure);
}

}  // namespace
}  // namespace tw::cli

TELVANA_CLI_COMMAND("groups", "The phonebook's groups: list, add, edit, delete.", tw::cli::RunGroups);
