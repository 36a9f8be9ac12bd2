#pragma once
// A user interface for tests: keeps every box, progress step and title, and
// answers boxes and dialogs from a script.
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Ui.h"

namespace tw::testing {

struct RecordedBox {
  std::string text;
  std::string title;
  BoxIcon icon;
  BoxButtons buttons;
};

class RecordingUi : public IUserInterface {
 public:
  int MessageBox(const std::string& text, const std::string& title, BoxIcon icon, BoxButtons buttons) override;
  void ShowProgress() override;
  void HideProgress() override;
  void SetProgressText(const std::string& text) override;
  void SetProgressPercent(int percent) override;
  void Pump() override;
  bool AskConnect(std::string& password, int& portPosition, const std::string* ports, int portCount) override;
  void SetTitle(const std::string& title) override { titles.push_back(title); }

  // Scripted answers; when empty a box answers with its first button.
  std::deque<int> answers;
  // Scripted connect dialogs: (password, port position); an empty script cancels.
  std::deque<std::pair<std::string, int>> connectAnswers;
  std::function<void()> onPump;

  std::vector<RecordedBox> boxes;
  std::vector<std::string> progressTexts;
  std::vector<int> percents;
  std::vector<std::string> titles;
  std::vector<std::string> offeredPorts;
  int shows = 0;
  int hides = 0;
  int pumps = 0;
  int connectAsks = 0;
  int offeredPosition = -1;  // the port position the dialog was opened with
  bool progressVisible = false;
};

}  // namespace tw::testing
