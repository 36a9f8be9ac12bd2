#pragma once
// The link options every handset command of the tool takes (--port, --password)
// and the connect that runs as the desktop program's connect command does.
#include <QCommandLineOption>
#include <QCommandLineParser>

#include "ConsoleUi.h"
#include "core/TelvCore.h"

namespace tw::cli {

// Exit statuses of the handset commands.
enum LinkExit : int {
  kExitPortOpen = 3,     // the port cannot be opened
  kExitPassword = 4,     // the handset rejected the password
  kExitCancelled = 5,    // cancelled (Ctrl+C), or no answer to the hello
  kExitNoHandset = 6,    // no handset found on the port, or it stopped answering
  kExitBadPassword = 7,  // the password is not four handset keys (0-9, *, #)
};

// The help text that documents the exit statuses.
QString LinkExitHelp();

struct LinkOptions {
  QCommandLineOption port{QStringLiteral("port"), QStringLiteral("Serial device path or port name (e.g. ttyUSB0)."),
                          QStringLiteral("PORT")};
  QCommandLineOption password{QStringLiteral("password"), QStringLiteral("The handset password: four keys 0-9, * or #."),
                              QStringLiteral("KEYS"), QStringLiteral("0000")};
  QCommandLineOption verbose{QStringLiteral("verbose"), QStringLiteral("Show the progress steps.")};
  void AddTo(QCommandLineParser& parser) const;
};

// Connects the core's link through its connect command. Returns an exit
// status (kExitOk when connected); on failure the box went to stderr.
int ConnectFromOptions(CTelvCore& core, ConsoleUi& ui, const QCommandLineParser& parser, const LinkOptions& opts);

}  // namespace tw::cli
