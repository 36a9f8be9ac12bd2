#pragma once
// The user-interface interface: everything the core needs from the user
// (message boxes, questions, the progress window, letting the display live
// during long exchanges). The desktop program shows Qt dialogs, the
// command-line tool prints to stderr and answers from its flags, tests record
// every box and answer from a script.
#include <atomic>
#include <cstdint>
#include <string>

namespace tw {

// The shared cancel flag: set by the progress window's cancel button (or
// Ctrl+C in the command-line tool), honoured by every wait, cleared by whoever
// consumes it.
using CancelFlag = std::atomic<int32_t>;

enum class BoxIcon { None, Information, Exclamation, Stop, Question };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
// Answers keep the classic dialog result values.
enum BoxAnswer : int { kIdOk = 1, kIdCancel = 2, kIdRetry = 4, kIdYes = 6, kIdNo = 7 };

class IUserInterface {
 public:
  virtual ~IUserInterface() = default;

  // A modal message box; returns one of BoxAnswer.
  virtual int MessageBox(const std::string& text, const std::string& title, BoxIcon icon,
                         BoxButtons buttons = BoxButtons::Ok) = 0;

  // The progress window: a status text, a bar 0..100 and a cancel button that
  // sets the cancel flag and hides the window.
  virtual void ShowProgress() = 0;
  virtual void HideProgress() = 0;
  virtual void SetProgressText(const std::string& text) = 0;
  virtual void SetProgressPercent(int percent) = 0;

  // Called before every byte-level read of the link: lets the display live and
  // the cancel button act. Must be cheap.
  virtual void Pump() = 0;

  // Asks for the handset password and the port. Fills password (the keys as
  // typed) and portPosition (position in the port list). Returns false when
  // the user cancels. ports holds the port list's display names.
  virtual bool AskConnect(std::string& password, int& portPosition, const std::string* ports, int portCount) {
    (void)password;
    (void)portPosition;
    (void)ports;
    (void)portCount;
    return false;
  }

  // Shows a new window title (the main window's caption).
  virtual void SetTitle(const std::string& title) { (void)title; }
};

// An interface that shows nothing and answers every box with its first button.
class NullUserInterface : public IUserInterface {
 public:
  int MessageBox(const std::string&, const std::string&, BoxIcon, BoxButtons buttons) override {
    return buttons == BoxButtons::YesNo || buttons == BoxButtons::YesNoCancel ? kIdYes
           : buttons == BoxButtons::RetryCancel                                ? kIdRetry
                                                                               : kIdOk;
  }
  void ShowProgress() override {}
  void HideProgress() override {}
  void SetProgressText(const std::string&) override {}
  void SetProgressPercent(int) override {}
  void Pump() override {}
};

}  // namespace tw
