#pragma once
// The command-line tool's user interface: boxes go to stderr as "title: text",
// questions are answered from flags (or the terminal when interactive), the
// progress window becomes optional lines on stderr, Ctrl+C sets the cancel flag.
#include <QString>
#include <string>

#include "base/Ui.h"

namespace tw::cli {

class ConsoleUi : public IUserInterface {
 public:
  int MessageBox(const std::string& text, const std::string& title, BoxIcon icon, BoxButtons buttons) override;
  void ShowProgress() override {}
  void HideProgress() override {}
  void SetProgressText(const std::string& text) override;
  void SetProgressPercent(int percent) override;
  void Pump() override {}
  bool AskConnect(std::string& password, int& portPosition, const std::string* ports, int portCount) override;
  void SetTitle(const std::string& title) override { m_title = title; }

  // The connect dialog's answers: the password keys and the port's position.
  void SetConnectAnswer(const std::string& password, int portPosition) {
    m_password = password;
    m_portPosition = portPosition;
    m_asked = false;
  }
  void SetVerbose(bool on) { m_verbose = on; }
  // The answer given to yes/no questions when no terminal is there to ask (kIdYes or kIdNo).
  void SetDefaultAnswer(int answer) { m_defaultAnswer = answer; }

  const std::string& Title() const { return m_title; }
  const std::string& LastBoxTitle() const { return m_lastTitle; }
  const std::string& LastBoxText() const { return m_lastText; }

  // Routes SIGINT to this cancel flag.
  static void InstallInterruptHandler(CancelFlag* cancel);

 private:
  bool m_verbose = false;
  std::string m_password;
  int m_portPosition = 0;
  bool m_asked = false;
  int m_defaultAnswer = kIdYes;
  std::string m_title;
  std::string m_lastTitle, m_lastText;
};

}  // namespace tw::cli
