// telvana phonebook: the user's PC phonebook.
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "CliCommand.h"
#include "CliOutput.h"
#include "ConsoleUi.h"
#include "base/Cp949.h"
#include "phonebook/PhoneBook.h"

namespace tw::cli {
namespace {

template <size_t N>
QString T(const char (&field)[N]) {
  return Q(Cp949ToUtf8(FieldText(field, N)));
}
QString T(const char* field, size_t n) { return Q(Cp949ToUtf8(FieldText(field, n))); }

QJsonObject EntryJson(const CPhoneBook& pb, int slot) {
  const BookEntry& e = pb.book[slot];
  QJsonObject o;
  o["slot"] = slot;
  o["handsetIndex"] = e.handsetIndex;
  o["status"] = QString::fromUtf8(StatusMark(e.handsetIndex));
  o["groupCount"] = e.groupCount;
  o["group1"] = e.group1;
  o["group1Name"] = Q(pb.GroupName(e.group1));
  o["group2"] = e.group2;
  o["name"] = T(e.name);
  o["memo"] = T(e.memo);
  o["memo2"] = T(e.memo2);
  o["anniversaryCount"] = e.annivCount;
  QJsonArray an;
  for (const AnnivItem& a : e.anniv)
    an.append(QJsonObject{{"handsetIndex", a.handsetIndex}, {"kind", a.kind}, {"name", T(a.name)}, {"year", a.year},
                          {"month", a.month}, {"day", a.day}, {"lunar", a.lunar != 0},
                          {"text", Q(FormatAnniversary(a))}});
  o["anniversaries"] = an;
  o["homeAddress"] = T(e.homeAddress);
  o["officeAddress"] = T(e.officeAddress);
  o["url"] = T(e.url);
  QJsonArray mails;
  for (int j = 0; j < 3; ++j) mails.append(QJsonObject{{"handsetIndex", e.MailIndex(j)}, {"text", T(e.MailText(j), 34)}});
  o["emailCount"] = e.mail.count;
  o["emails"] = mails;
  QJsonArray nums;
  for (const NumberSlot& s : e.numbers.slot)
    nums.append(QJsonObject{{"handsetIndex", s.handsetIndex}, {"digits", T(s.digits)}, {"kind", s.kind},
                            {"text", Q(NumberCell(s))}});
  o["numberCount"] = e.numbers.count;
  o["numbers"] = nums;
  return o;
}

int List(const QStringList& args) {
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("Lists a user's PC phonebook: the list's columns, tab-separated, or JSON."));
  p.addHelpOption();
  QCommandLineOption user(QStringLiteral("user"), QStringLiteral("The user (Data/NAME.pb3)."), QStringLiteral("NAME"));
  QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Every field as JSON (UTF-8)."));
  p.addOption(user);
  p.addOption(json);
  if (!p.parse(args)) {
    ErrLine(p.errorText());
    return kExitUsage;
  }
  if (p.isSet(QStringLiteral("help"))) {
    Out(p.helpText());
    return kExitOk;
  }
  if (!p.isSet(user)) {
    ErrLine(QStringLiteral("telvana phonebook list: --user is required"));
    return kExitUsage;
  }
  ConsoleUi ui;
  auto pb = std::make_unique<CPhoneBook>();
  if (!pb->Load(CPhoneBook::PathFor(p.value(user).toStdString()), ui)) {
    ErrLine(QStringLiteral("telvana: cannot read the phonebook of ") + p.value(user));
    return kExitFailure;
  }
  if (p.isSet(json)) {
    QJsonObject root;
    root["user"] = p.value(user);
    root["count"] = pb->count;
    QJsonArray groups;
    for (int i = 1; i < kGroupSlots; ++i) {
      const GroupRecord& g = pb->groups[i];
      if (!g.name[0]) continue;
      groups.append(QJsonObject{{"slot", i}, {"id", g.id}, {"name", T(g.name)}, {"attribute", g.attribute},
                                {"bell", g.bell}, {"bellFile", T(g.bellFile)}});
    }
    root["groups"] = groups;
    QJsonArray entries;
    for (int i = 0; i < kBookSlots; ++i)
      if (pb->book[i].HasName()) entries.append(EntryJson(*pb, i));
    root["entries"] = entries;
    Out(QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
    return kExitOk;
  }
  QStringList header;
  for (int c = 0; c < kColumnCount; ++c) header << QString::fromUtf8(ColumnTitle(c));
  OutLine(header.join(QLatin1Char('\t')));
  for (int i = 0; i < kBookSlots; ++i) {
    if (!pb->book[i].HasName()) continue;
    QStringList row;
    for (int c = 0; c < kColumnCount; ++c) row << Q(pb->ColumnText(pb->book[i], c));
    OutLine(row.join(QLatin1Char('\t')));
  }
  return kExitOk;
}

int RunPhonebook(const QStringList& args) {
  const QString action = args.size() > 1 ? args[1] : QString();
  QStringList rest = args.mid(2);
  rest.prepend(args[0] + QLatin1Char(' ') + action);
  if (action == QStringLiteral("list")) return List(rest);
  ErrLine(QStringLiteral("usage: telvana phonebook list --user NAME [--json]"));
  return action == QStringLiteral("--help") ? kExitOk : kExitUsage;
}

}  // namespace
}  // namespace tw::cli

TELVANA_CLI_COMMAND("phonebook", "The PC phonebook: 'phonebook list --user NAME [--json]'.", tw::cli::RunPhonebook);
