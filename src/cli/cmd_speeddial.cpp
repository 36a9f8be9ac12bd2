// telvana speeddial: the handset's speed dials.
#include <QCommandLineParser>

#include "CliBook.h"
#include "CliCommand.h"
#include "CliOutput.h"
#include "phonebook/SpeedDials.h"

namespace tw::cli {
namespace {

int RunSpeedDial(const QStringList& args) {
  // The action word is args[1]; with fewer arguments it is empty and falls to the usage text
  // below.
  const QString action = args.size() > 1 ? args[1] : QString();
  QStringList rest = args.mid(2);
  // The parser takes the command and action as its program name, so its help and errors read as
  // "telvana speeddial set", followed by the options and operands.
  rest.prepend(args[0] + QLatin1Char(' ') + action);
  // An unknown action is rejected before any session is opened.
  if (action != QStringLiteral("list") && action != QStringLiteral("set") && action != QStringLiteral("clear")) {
    Out(QStringLiteral("usage: telvana speeddial ACTION --user NAME --port P [--password KEYS]\n"
                       "  list                    the dial numbers and who they call\n"
                       "  set DIAL NAME [N]       dial DIAL calls the N-th number (default 1) of NAME\n"
                       "  clear DIAL... | --all   unassign\n"));
    // Only --help in the action place is a success; a missing or unknown action is a usage error.
    return action == QStringLiteral("--help") ? kExitOk : kExitUsage;
  }
  QCommandLineParser p;
  BookSession s;
  s.AddOptions(p, true);
  QCommandLineOption all(QStringLiteral("all"), QStringLiteral("clear: every dial number."));
  p.addOption(all);
  p.addPositionalArgument(QStringLiteral("args"), QStringLiteral("See above."), QStringLiteral("..."));
  int status = 0;
  if (!ParseOrExit(p, rest, status)) return status;
  status = s.Open(p, true);
  if (status != kExitOk) return status;
  CSpeedDialEditor editor(s.Book(), s.core->BookCmds(), s.ui, s.core->Link());
  if (!editor.Open()) return s.Finish(kExitFailure);
  const QStringList pos = p.positionalArguments();
  if (action == QStringLiteral("list")) {
    for (int d = 1; d <= editor.DialCount(); ++d) OutLine(Q(editor.DialRow(d)));
    return s.Finish(kExitOk);
  }
  if (action == QStringLiteral("set")) {
    // A DIAL that is not a number becomes 0 and fails the range check; N defaults to 1 and must be
    // 1 to 5.
    int dial = pos.value(0).toInt();
    int which = pos.size() > 2 ? pos[2].toInt() : 1;
    // When several entries share the name, the first slot found is used.
    std::vector<int> slots = SlotsNamed(s.Book(), pos.value(1));
    if (dial < 1 || dial > editor.DialCount() || slots.empty() || which < 1 || which > 5) {
      ErrLine(QStringLiteral("telvana: speeddial set DIAL NAME [N]: no such dial or person"));
      return s.Finish(kExitUsage);
    }
    int16_t idx = s.Book().book[slots.front()].numbers.slot[which - 1].handsetIndex;
    // A number without a handset index of 1 or more cannot be assigned, and nothing is sent.
    if (idx <= 0) {
      ErrLine(QStringLiteral("telvana: that number is not on the handset"));
      return s.Finish(kExitFailure);
    }
    editor.Assign(dial, idx);
  } else if (p.isSet(all)) {
    // The clear-all confirmation is answered yes in advance, so the command needs no input.
    s.ui.SetDefaultAnswer(kIdYes);
    if (!editor.DeleteAll()) return s.Finish(kExitFailure);
  } else {
    // Each operand goes through toInt; text that is not a number becomes 0.
    for (const QString& d : pos) editor.Unassign(d.toInt());
  }
  // The exit status follows the editor's Send result.
  return s.Finish(editor.Send() == kResultOk ? kExitOk : kExitFailure);
}

}  // namespace
}  // namespace tw::cli

TELVANA_CLI_COMMAND("speeddial", "The handset's speed dials: list, set, clear.", tw::cli::RunSpeedDial);
