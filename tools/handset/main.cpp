// telvana-handset: a virtual handset on a pseudo-terminal, for demos and tests.
// Prints the terminal's path on its first line, then answers the PC until
// interrupted.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "VirtualHandset.h"

namespace {
// The signal handler touches only this atomic flag, and the main loop reads it.
std::atomic<bool> g_quit{false};
void OnSignal(int) { g_quit = true; }
}  // namespace

int main(int argc, char** argv) {
  // The application object is needed for the option parser; no event loop is ever run.
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("telvana-handset"));
  QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral(
      "A virtual handset on a pseudo-terminal. Prints the terminal's path, then plays the phone until interrupted.\n"
      "Its state (description, password and data) lives in handset.json of the state folder."));
  p.addHelpOption();
  p.addVersionOption();
  const QCommandLineOption state("state", "State folder (created with defaults when empty).", "DIR");
  const QCommandLineOption link("link", "Also make PATH a symbolic link to the terminal.", "PATH");
  const QCommandLineOption password("password", "Set the handset password (four keys) in the state.", "KEYS");
  const QCommandLineOption cmdSpeed("command-speed", "Line speed of command mode (default 115200).", "BPS", "115200");
  const QCommandLineOption pktSpeed("packet-speed", "Line speed of packet mode (default 38400).", "BPS", "38400");
  const QCommandLineOption silent("silent-first", "Fault: answer none of the first N command packets.", "N", "0");
  const QCommandLineOption corrupt("corrupt-checksum", "Fault: corrupt the checksum of the first N responses (-1: all).", "N", "0");
  const QCommandLineOption aa("aa-first", "Fault: send a packet marked 0xAA before every response.");
  const QCommandLineOption shortw("short-writes", "Fault: write responses in pieces of N bytes.", "N", "0");
  const QCommandLineOption lower("lowercase", "Fault: lower-case hexadecimal in responses.");
  const QCommandLineOption startPacket("start-packet", "Fault: answer only in packet mode until switched to command mode.");
  const QCommandLineOption delay("reply-delay", "Fault: wait MS before every answer.", "MS", "0");
  const QCommandLineOption pace("pace", "Emulate the line rate: 10 bits a byte at the PC's line speed.");
  const QCommandLineOption fill("fill", "Replace the phonebook with N persons holding one number each.", "N");
  const QCommandLineOption lose("lose-create-answers", "Fault: store the next N new persons but lose the answer.", "N", "0");
  for (const auto& o : {state, link, password, cmdSpeed, pktSpeed, silent, corrupt, aa, shortw, lower, startPacket, delay, pace, fill, lose})
    p.addOption(o);
  // process exits by itself on --help, --version or an unknown option.
  p.process(app);

  tw::handset::Options opt;
  opt.stateFolder = p.value(state);
  // toUInt and toInt give 0 for text that is not a number, so a bad speed or count becomes 0.
  opt.commandSpeed = p.value(cmdSpeed).toUInt();
  opt.packetSpeed = p.value(pktSpeed).toUInt();
  opt.faults.silentFirst = p.value(silent).toInt();
  opt.faults.corruptChecksum = p.value(corrupt).toInt();
  opt.faults.aaFirst = p.isSet(aa);
  opt.faults.shortWrites = p.value(shortw).toInt();
  opt.faults.lowercase = p.isSet(lower);
  opt.faults.startInPacketMode = p.isSet(startPacket);
  opt.faults.replyDelayMs = p.value(delay).toInt();
  opt.faults.paceLine = p.isSet(pace);

  // The constructor loads the state folder first, so --password and --fill apply on top of the
  // saved state.
  tw::handset::VirtualHandset handset(opt);
  if (p.isSet(password)) handset.State().password = p.value(password);
  if (p.isSet(fill)) handset.State().book.Fill(p.value(fill).toInt());
  // Set on every run, so it is 0 unless the option is given.
  handset.State().book.loseCreateAnswers = p.value(lose).toInt();
  // Saves only when the options changed the state, so a plain start leaves the file as it was
  // loaded or as it was just written with defaults.
  if (p.isSet(password) || p.isSet(fill)) handset.SaveState();
  if (!handset.Open()) {
    std::fprintf(stderr, "telvana-handset: cannot create a pseudo-terminal\n");
    return 1;
  }
  // Any existing file at the link path is removed first, so a leftover link is replaced.
  if (p.isSet(link)) {
    QString path = p.value(link);
    QFile::remove(path);
    if (!QFile::link(QString::fromStdString(handset.Path()), path)) {
      std::fprintf(stderr, "telvana-handset: cannot link %s\n", qPrintable(path));
      return 1;
    }
  }
  // The path is the first output line and is flushed at once, so a process reading this output can
  // open the terminal right away.
  std::printf("%s\n", handset.Path().c_str());
  std::fflush(stdout);

  // The handlers go in before Start. The main thread then only waits, checking the flag every 50
  // ms while the handset thread does the work.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  handset.Start();
  while (!g_quit.load()) ::usleep(50000);
  // Stop joins the handset thread before the final save, so the state is not written while a
  // handler is changing it.
  handset.Stop();
  handset.SaveState();
  if (p.isSet(link)) QFile::remove(p.value(link));
  return 0;
}
