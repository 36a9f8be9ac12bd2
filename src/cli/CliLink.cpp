/*
 * Adds the port, password and verbose options and turns them into a cable connect. The port name
 * is resolved to a position in the freshly scanned port table, and the console UI is primed with
 * the answers its connect dialog will give. Ctrl+C is routed to the link's cancel flag, and the
 * core's result code is mapped to the tool's exit statuses.
 */
#include "CliLink.h"

#include "CliCommand.h"
#include "CliOutput.h"
#include "protocol/Commands.h"

namespace tw::cli {

QString LinkExitHelp() {
  return QStringLiteral(
      "Exit status: 0 done; 1 the operation failed; 2 wrong arguments; 3 the port cannot be opened;\n"
      "4 the handset rejected the password; 5 cancelled (Ctrl+C) or no answer to the greeting;\n"
      "6 no handset found or it stopped answering; 7 the password is not four keys (0-9, *, #).");
}

void LinkOptions::AddTo(QCommandLineParser& parser) const {
  parser.addOption(port);
  parser.addOption(password);
  parser.addOption(verbose);
}

int ConnectFromOptions(CTelvCore& core, ConsoleUi& ui, const QCommandLineParser& parser, const LinkOptions& opts) {
  if (!parser.isSet(opts.port)) {
    ErrLine(QStringLiteral("telvana: --port is required"));
    return kExitUsage;
  }
  const std::string port = parser.value(opts.port).toStdString();
  PortTable& ports = core.Driver().Ports();
  ports.Scan();
  int position = ports.Resolve(port);
  if (position < 0) {
    // Not a device of this machine: the connect reports that the port cannot be opened.
    position = ports.Count();
  }
  ui.SetVerbose(parser.isSet(opts.verbose));
  ui.SetConnectAnswer(parser.value(opts.password).toStdString(), position);
  // This is installed before ConnectCable so that an interrupt during the connect reaches the
  // link's cancel flag.
  ConsoleUi::InstallInterruptHandler(&core.Link().cancel);
  int r = core.ConnectCable();
  switch (r) {
    case kResultOk:
      return kExitOk;
    case kResultDialogCancel:
      return kExitBadPassword;
    case kResultPortOpen:
      return kExitPortOpen;
    case kResultPassword:
      return kExitPassword;
    case kResultCancelled:
      return kExitCancelled;
    // Any result not listed above becomes status 6.
    default:
      return kExitNoHandset;
  }
}

}  // namespace tw::cli
