#pragma once
// CTelvCore: the one core object. It owns what lives as long as the program
// (the driver, the link state, the command exchange, the handset description,
// and as they arrive the phonebook, message and organizer tables) without any
// widget. The desktop program holds one and shows it, the command-line tool
// holds one and prints it, tests hold one with a scripted user interface.
#include <functional>
#include <string>

#include "base/Ui.h"
#include "link/ComDrv.h"
#include "protocol/CommandLink.h"
#include "protocol/LinkState.h"
#include "phonebook/BookSync.h"
#include "phonebook/PhoneBook.h"
#include "protocol/BookCommands.h"
#include "protocol/PhoneSpec.h"

namespace tw {

class CTelvCore {
 public:
  static constexpr const char* kAppTitle = "Telvanaworks(Elvo)";

  // dialogs: the phonebook's dialogs (null: every conflict keeps the handset's
  // values, entry and group dialogs cancel).
  explicit CTelvCore(IUserInterface& ui, IBookDialogs* dialogs = nullptr);
  ~CTelvCore();
  CTelvCore(const CTelvCore&) = delete;
  CTelvCore& operator=(const CTelvCore&) = delete;

  IUserInterface& Ui() { return m_ui; }
  CComDrv& Driver() { return m_drv; }
  LinkState& Link() { return m_link; }
  CCommandLink& Commands() { return m_cmd; }
  PhoneSpec& Spec() { return m_book.spec; }
  const PhoneSpec& Spec() const { return m_book.spec; }
  CPhoneBook& Book() { return m_book; }
  CBookCommands& BookCmds() { return m_bookCmds; }
  CBookSync& Sync() { return m_sync; }
  const std::string& Title() const { return m_title; }
  bool Connected() const { return m_link.connected != 0; }

  // Packs the four handset password keys ('0' is 0xA, '*' 0xB, '#' 0xC, '1'..'9'
  // themselves, first key highest). False unless exactly four keys.
  static bool PackPassword(const std::string& keys, uint16_t& code);

  // The menu command "휴대폰 연결...": asks for the password and the port,
  // connects and shows the outcome. Returns the result of the connect, or
  // kResultDialogCancel when the dialog was cancelled.
  int ConnectCable();
  // Finds the handset on the configured port, leaves it in command mode,
  // greets it and reads its description.
  int InnerConnect();
  // The menu command "휴대폰 연결해제", also used after failures.
  void DisconnectLink();

  // Runs after a successful connect (the main window's link-up actions).
  std::function<void()> onLinkUp;
  // Set when the phonebook should be downloaded at the next opportunity.
  bool downloadPending = true;

 private:
  void SetTitle(const std::string& title);

  IUserInterface& m_ui;
  CComDrv m_drv;
  LinkState m_link;
  CCommandLink m_cmd;
  CPhoneBook m_book;
  CBookCommands m_bookCmds;
  CBookSync m_sync;
  std::string m_title = kAppTitle;
};

}  // namespace tw
