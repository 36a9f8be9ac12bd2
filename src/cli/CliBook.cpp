/*
 * Runs the command-line phonebook session. ConsoleBookDialogs answers the sync engine's conflict
 * questions on stderr and stdin, or from a preset --answer. It hands back entries, groups and
 * group records queued in its optional fields, each one used once. BookSession selects the user,
 * loads their book and applies --policy and --answer; when --port is given, it connects and
 * downloads the whole book, with an optional timing breakdown. Finish drops any link before
 * passing a status on.
 */
#include "CliBook.h"

#include <unistd.h>

#include <iostream>

#include "CliCommand.h"
#include "CliOutput.h"
#include "base/Clock.h"
#include "base/Cp949.h"
#include "base/Wait.h"
#include "phonebook/Users.h"

namespace tw::cli {

// A preset answer wins, and without one a stdin that is not a terminal counts as the phone. A
// typed line picks the PC when it starts with p or P but not with "ph": "pc" picks the PC, while
// "phone" or an empty line picks the phone.
bool ConsoleBookDialogs::TakePc(const QString& question) {
  if (answer == 'p') return true;
  if (answer == 'h') return false;
  if (!::isatty(STDIN_FILENO)) return false;
  Err(question + QStringLiteral(" [pc/phone] "));
  std::string line;
  if (!std::getline(std::cin, line)) return false;
  return !line.empty() && (line[0] == 'p' || line[0] == 'P') && line.rfind("ph", 0) != 0;
}

// Returns true for the phone, so the result is the inverse of TakePc.
bool ConsoleBookDialogs::GroupConflictTakePhone(const GroupSideView& phone, const GroupSideView& pc) {
  ErrLine(QStringLiteral("그룹 내용 다름: 컴퓨터와 휴대폰의 그룹 내용이 다름니다"));
  ErrLine(QStringLiteral("  휴대폰  그룹이름 : %1  비밀 지정: %2  벨지정 : %3")
              .arg(Q(phone.name), phone.secret ? "예" : "아니오", Q(phone.bell)));
  ErrLine(QStringLiteral("  컴퓨터  그룹이름 : %1  비밀 지정: %2  벨지정 : %3")
              .arg(Q(pc.name), pc.secret ? "예" : "아니오", Q(pc.bell)));
  return !TakePc(QStringLiteral("Take the group of"));
}

int ConsoleBookDialogs::FieldConflict(const std::string& label, const std::string& phoneName,
                                      const std::string& phoneValue, const std::string& pcName,
                                      const std::string& pcValue) {
  ErrLine(QStringLiteral("전화번호부 내용 다름: %1").arg(Q(label)));
  ErrLine(QStringLiteral("  휴대폰  %1  %2").arg(Q(phoneName), Q(phoneValue)));
  ErrLine(QStringLiteral("  컴퓨터  %1  %2").arg(Q(pcName), Q(pcValue)));
  return TakePc(QStringLiteral("Take the value of")) ? kTakePc : kTakePhone;
}

// Each difference is asked in turn, and the choice is written back into its item.
void ConsoleBookDialogs::ResolveDifferences(const std::string& message, std::vector<DiffItem>& items) {
  ErrLine(QStringLiteral("폰과 전화부의 내용이 다릅니다. ") + Q(message));
  for (DiffItem& i : items) {
    ErrLine(QStringLiteral("  %1: 전화기 내용 \"%2\", PC 내용 \"%3\"").arg(Q(i.label), Q(i.phoneValue), Q(i.pcValue)));
    i.choice = TakePc(QStringLiteral("Take")) ? DiffItem::kPc : DiffItem::kPhone;
  }
}

// The queued entry is consumed, so a second call with nothing queued returns false.
bool ConsoleBookDialogs::EditEntry(BookEntry& e, bool) {
  if (!entry) return false;
  e = *entry;
  entry.reset();
  return true;
}

bool ConsoleBookDialogs::ChooseGroup(uint8_t& groupId) {
  if (!group) return false;
  groupId = *group;
  group.reset();
  return true;
}

bool ConsoleBookDialogs::EditGroup(GroupRecord& g) {
  if (!groupRecord) return false;
  g = *groupRecord;
  groupRecord.reset();
  return true;
}

// The core receives this session's ui and the dialogs object.
BookSession::BookSession() : core(std::make_unique<CTelvCore>(ui, &dialogs)) {}

// Link, policy and answer options are added only for commands that can use the handset.
void BookSession::AddOptions(QCommandLineParser& p, bool withLink) {
  p.addOption(user);
  if (withLink) {
    link.AddTo(p);
    p.addOption(policy);
    p.addOption(answer);
  }
}

int BookSession::Open(const QCommandLineParser& p, bool needLink) {
  if (!p.isSet(user)) {
    ErrLine(QStringLiteral("telvana: --user is required"));
    return kExitUsage;
  }
  const std::string name = p.value(user).toStdString();
  CUsers users;
  // A negative result from Select means the user could not be selected.
  if (users.Select(Utf8ToCp949(name), ui) < 0) return kExitFailure;
  if (!Sync().LoadUser(name)) {
    ErrLine(QStringLiteral("telvana: cannot read the phonebook of ") + p.value(user));
    return kExitFailure;
  }
  if (p.isSet(policy)) {
    const QString v = p.value(policy);
    // "ask" maps to kPolicyList; any other text gives 0, which is reported as a usage error.
    int pol = v == QStringLiteral("pc") ? kPolicyPc : v == QStringLiteral("phone") ? kPolicyPhone
                                                    : v == QStringLiteral("ask")   ? kPolicyList
                                                                                   : 0;
    if (!pol) {
      ErrLine(QStringLiteral("telvana: --policy takes pc, phone or ask"));
      return kExitUsage;
    }
    Sync().SetPolicy(pol);
  }
  if (p.isSet(answer)) {
    const QString v = p.value(answer);
    if (v != QStringLiteral("pc") && v != QStringLiteral("phone")) {
      ErrLine(QStringLiteral("telvana: --answer takes pc or phone"));
      return kExitUsage;
    }
    dialogs.answer = v == QStringLiteral("pc") ? 'p' : 'h';
  }
  // Without --port, commands that need the handset stop with a usage error, and the others succeed
  // offline.
  if (!p.isSet(link.port)) {
    if (needLink) {
      ErrLine(QStringLiteral("telvana: this command needs the handset (--port)"));
      return kExitUsage;
    }
    return kExitOk;
  }
  int status = ConnectFromOptions(*core, ui, p, link);
  if (status != kExitOk) return status;
  // The phonebook is open: a link coming up downloads it.
  const CComDrv::Traffic before = core->Driver().Counters();
  const uint64_t waitedBefore = WaitedMs();
  const uint32_t start = RealTickCount();
  int r = Sync().DownloadAll();
  if (timing) {
    const uint32_t took = RealTickCount() - start;
    const CComDrv::Traffic& after = core->Driver().Counters();
    const uint64_t bytes = (after.bytesWritten - before.bytesWritten) + (after.bytesRead - before.bytesRead);
    const uint32_t baud = core->Driver().BaudRate();
    // Counts 10 bits on the wire per byte: 9,600 bytes at 9,600 bps give 10,000 ms.
    const double wireMs = baud ? bytes * 10.0 * 1000.0 / baud : 0;
    const double waitsMs = double(WaitedMs() - waitedBefore);
    const double drainMs = double(after.drainMs - before.drainMs);
    // The bound adds waits, quiet-line time and wire time; 12,000 ms taken against a bound of
    // 10,000 ms prints a ratio of 1.200.
    const double bound = waitsMs + drainMs + wireMs;
    OutLine(QStringLiteral("download: %1 ms; bound %2 ms = waits %3 ms + quiet line %4 ms + wire %5 ms "
                           "(%6 bytes at %7 bps); ratio %8")
                .arg(took)
                .arg(bound, 0, 'f', 0)
                .arg(waitsMs, 0, 'f', 0)
                .arg(drainMs, 0, 'f', 0)
                .arg(wireMs, 0, 'f', 0)
                .arg(bytes)
                .arg(baud)
                .arg(bound > 0 ? took / bound : 0, 0, 'f', 3));
  }
  // A failed download disconnects through Finish, and a successful one leaves the link open for
  // the command.
  if (r != kResultOk) return Finish(kExitFailure);
  return kExitOk;
}

int BookSession::Finish(int status) {
  if (core->Connected()) core->DisconnectLink();
  return status;
}

// Matches the CP949 form of the name against each named slot's field, cut at 17 bytes or its first
// zero. Several slots can match, and they come back in slot order.
std::vector<int> SlotsNamed(const CPhoneBook& pb, const QString& name) {
  std::vector<int> slots;
  const std::string want = Utf8ToCp949(name.toStdString());
  for (int i = 0; i < kBookSlots; ++i)
    if (pb.book[i].HasName() && FieldText(pb.book[i].name, 17) == want) slots.push_back(i);
  return slots;
}

// False tells the caller to return status: a usage error for bad arguments, or success after
// printing the help.
bool ParseOrExit(QCommandLineParser& p, const QStringList& args, int& status) {
  p.addHelpOption();
  if (!p.parse(args)) {
    ErrLine(p.errorText());
    status = kExitUsage;
    return false;
  }
  if (p.isSet(QStringLiteral("help"))) {
    Out(p.helpText());
    status = kExitOk;
    return false;
  }
  return true;
}

}  // namespace tw::cli
