/*
 * Records each user interface call in RecordingUi's public fields and answers boxes and connect
 * dialogs from the test's scripts.
 */
#include "RecordingUi.h"

namespace tw::testing {

int RecordingUi::MessageBox(const std::string& text, const std::string& title, BoxIcon icon, BoxButtons buttons) {
  boxes.push_back({text, title, icon, buttons});
  if (!answers.empty()) {
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  // When no answer is scripted, the reply comes from NullUserInterface.
  return NullUserInterface().MessageBox(text, title, icon, buttons);
}

void RecordingUi::ShowProgress() {
  ++shows;
  progressVisible = true;
}

void RecordingUi::HideProgress() {
  ++hides;
  progressVisible = false;
}

void RecordingUi::SetProgressText(const std::string& text) { progressTexts.push_back(text); }
void RecordingUi::SetProgressPercent(int percent) { percents.push_back(percent); }

void RecordingUi::Pump() {
  ++pumps;
  // Lets a test act, for example by queueing input, while the code under test waits.
  if (onPump) onPump();
}

bool RecordingUi::AskConnect(std::string& password, int& portPosition, const std::string* ports, int portCount) {
  ++connectAsks;
  // Stored before the script is read, so a test can check what was offered even when the dialog
  // cancels.
  offeredPosition = portPosition;
  offeredPorts.assign(ports, ports + portCount);
  if (connectAnswers.empty()) return false;
  password = connectAnswers.front().first;
  portPosition = connectAnswers.front().second;
  connectAnswers.pop_front();
  return true;
}

}  // namespace tw::testing
