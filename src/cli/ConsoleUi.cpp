/*
 * Stands in for the desktop dialogs on a console. A message box prints as one stderr line and is
 * answered by its button type, by the terminal or by a preset default. The connect dialog is
 * answered once, from values set beforehand.
 */
#include "ConsoleUi.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "CliOutput.h"

namespace tw::cli {
namespace {
// Set by the SIGINT handler; each InstallInterruptHandler call replaces it.
CancelFlag* g_cancel = nullptr;
void OnInterrupt(int) {
  if (g_cancel) g_cancel->store(1);
}
QString Flatten(const std::string& text) {
  QString s = Q(text);
  // CRLF pairs become single newlines so the box text prints without stray carriage returns.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}
}  // namespace

void ConsoleUi::InstallInterruptHandler(CancelFlag* cancel) {
  g_cancel = cancel;
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}

int ConsoleUi::MessageBox(const std::string& text, const std::string& title, BoxIcon, BoxButtons buttons) {
  m_lastTitle = title;
  m_lastText = text;
  ErrLine(Q(title) + QStringLiteral(": ") + Flatten(text));
  if (buttons == BoxButtons::Ok) return kIdOk;
  // OK/Cancel gets no prompt: it cancels only when the default answer is kIdNo.
  if (buttons == BoxButtons::OkCancel) return m_defaultAnswer == kIdNo ? kIdCancel : kIdOk;
  if (buttons == BoxButtons::RetryCancel) return kIdCancel;
  if (::isatty(STDIN_FILENO)) {
    Err(QStringLiteral("[y/n] "));
    std::string answer;
    // A line starting with y or Y means yes and any other non-empty line means no; an empty line
    // or end of input falls through to the default.
    if (std::getline(std::cin, answer) && !answer.empty()) return (answer[0] == 'y' || answer[0] == 'Y') ? kIdYes : kIdNo;
  }
  return m_defaultAnswer;
}

void ConsoleUi::SetProgressText(const std::string& text) {
  if (m_verbose) ErrLine(QStringLiteral("... ") + Q(text));
}

void ConsoleUi::SetProgressPercent(int percent) {
  if (m_verbose) ErrLine(QStringLiteral("... %1 %").arg(percent));
}

bool ConsoleUi::AskConnect(std::string& password, int& portPosition, const std::string*, int) {
  // The answers come from the command line; asking again (after a refused
  // password) is answered with cancel.
  if (m_asked) return false;
  m_asked = true;
  password = m_password;
  portPosition = m_portPosition;
  return true;
}

}  // namespace tw::cli
