#pragma once
// What the phonebook commands of the tool share: the user (a login), the
// optional link to a handset (connect, then the download that synchronises,
// as the desktop program does when the phonebook is open), and the dialogs
// answered on the terminal or from flags.
#include <QCommandLineParser>
#include <memory>
#include <optional>

#include "CliLink.h"
#include "ConsoleUi.h"
#include "core/TelvCore.h"
#include "phonebook/BookDialogs.h"

namespace tw::cli {

class ConsoleBookDialogs : public IBookDialogs {
 public:
  // answer: 'p' PC, 'h' handset, 0 ask on the terminal (handset when there is none).
  char answer = 0;
  std::optional<BookEntry> entry;  // the entry dialog's result (once)
  std::optional<uint8_t> group;
  std::optional<GroupRecord> groupRecord;

  bool GroupConflictTakePhone(const GroupSideView& phone, const GroupSideView& pc) override;
  int FieldConflict(const std::string& label, const std::string& phoneName, const std::string& phoneValue,
                    const std::string& pcName, const std::string& pcValue) override;
  void ResolveDifferences(const std::string& message, std::vector<DiffItem>& items) override;
  bool EditEntry(BookEntry& e, bool isNew) override;
  bool ChooseGroup(uint8_t& groupId) override;
  bool EditGroup(GroupRecord& g) override;

 private:
  bool TakePc(const QString& question);
};

struct BookSession {
  ConsoleUi ui;
  ConsoleBookDialogs dialogs;
  std::unique_ptr<CTelvCore> core;
  LinkOptions link;
  QCommandLineOption user{QStringLiteral("user"), QStringLiteral("The user (Data/NAME.pb3)."), QStringLiteral("NAME")};
  QCommandLineOption policy{QStringLiteral("policy"),
                            QStringLiteral("How differences are settled: pc, phone or ask (default: the user's setting)."),
                            QStringLiteral("POLICY")};
  QCommandLineOption answer{QStringLiteral("answer"),
                            QStringLiteral("With --policy ask: answer every question with pc or phone."),
                            QStringLiteral("SIDE")};

  bool timing = false;  // print the download's time and its bound

  BookSession();
  // Adds --user, the link options and --policy/--answer.
  void AddOptions(QCommandLineParser& p, bool withLink);
  // Logs the user in and, when --port is given, connects and downloads.
  // Returns an exit status.
  int Open(const QCommandLineParser& p, bool needLink);
  bool Linked() const { return core->Connected(); }
  int Finish(int status);
  CBookSync& Sync() { return core->Sync(); }
  CPhoneBook& Book() { return core->Book(); }
};

// Finds entries by name (UTF-8); all slots with that name.
std::vector<int> SlotsNamed(const CPhoneBook& pb, const QString& name);
// Parses standard help/positional handling; returns false (and the status) when done.
bool ParseOrExit(QCommandLineParser& p, const QStringList& args, int& status);

}  // namespace tw::cli
