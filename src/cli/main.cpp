// telvana: the command-line tool. Every handset operation and file conversion
// for scripts, backups and tests.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>

#include "CliCommand.h"
#include "CliOutput.h"
#include "base/Home.h"
#include "base/Trace.h"

using namespace tw::cli;

namespace {

QString CommandList() {
  QString s = QStringLiteral("Commands:\n");
  // The negative width left-aligns each name in a 12-column field so the summaries line up.
  for (const CliCommand& c : Commands())
    s += QStringLiteral("  %1  %2\n").arg(QString::fromUtf8(c.name), -12).arg(QString::fromUtf8(c.summary));
  s += QStringLiteral("\nRun 'telvana COMMAND --help' for the options of a command.\n");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("telvana"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TELVANA_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Telvanaworks command-line tool: phonebook, messages, organizer, melodies and pictures of the handset."));
  // Everything after the command word is left to that command, so "telvana speeddial --help"
  // reaches the command and not this parser.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  QCommandLineOption homeOpt(QStringLiteral("home"),
                             QStringLiteral("Home folder holding Data, animate and melody (else $TELVANA_HOME, else "
                                            "the XDG data folder)."),
                             QStringLiteral("DIR"));
  QCommandLineOption traceOpt(QStringLiteral("trace"),
                              QStringLiteral("Append the protocol trace to FILE ('-' for stderr)."),
                              QStringLiteral("FILE"));
  parser.addOption(homeOpt);
  parser.addOption(traceOpt);
  QCommandLineOption helpOpt = parser.addHelpOption();
  QCommandLineOption versionOpt = parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run (see below)."));
  parser.addPositionalArgument(QStringLiteral("args"), QStringLiteral("The command's arguments."), QStringLiteral("[args...]"));

  // Unknown options before the command word stop here with a usage status.
  if (!parser.parse(app.arguments())) {
    ErrLine(parser.errorText());
    return kExitUsage;
  }
  if (parser.isSet(versionOpt)) {
    OutLine(QStringLiteral("telvana ") + QCoreApplication::applicationVersion());
    return kExitOk;
  }
  const QStringList positional = parser.positionalArguments();
  if (parser.isSet(helpOpt) || positional.isEmpty()) {
    Out(parser.helpText() + QLatin1Char('\n') + CommandList());
    // A bare "telvana" prints the help but exits with the usage status; an asked-for --help exits
    // OK.
    return positional.isEmpty() && !parser.isSet(helpOpt) ? kExitUsage : kExitOk;
  }

  // A trace file that cannot be opened is a usage error, found before any command runs.
  if (parser.isSet(traceOpt) && !tw::SetTraceFile(parser.value(traceOpt).toStdString())) {
    ErrLine(QStringLiteral("telvana: cannot open the trace file ") + parser.value(traceOpt));
    return kExitUsage;
  }
  // An empty result means no home folder could be had; with no --home the value passed is empty
  // and ResolveHome chooses.
  if (tw::ResolveHome(parser.value(homeOpt).toStdString()).empty()) {
    ErrLine(QStringLiteral("telvana: cannot create the home folder"));
    return kExitFailure;
  }

  const QString word = positional.first();
  // The first command whose name equals the word runs, and its return value becomes the exit
  // status.
  for (const CliCommand& c : Commands()) {
    if (word == QString::fromUtf8(c.name)) {
      QStringList args = positional.mid(1);
      // The command gets args[0] as "telvana WORD", which it can use as its program name when it
      // parses the rest.
      args.prepend(QStringLiteral("telvana ") + word);
      return c.run(args);
    }
  }
  ErrLine(QStringLiteral("telvana: unknown command '%1'\n").arg(word) + CommandList());
  return kExitUsage;
}
