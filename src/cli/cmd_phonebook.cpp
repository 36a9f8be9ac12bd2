// telvana phonebook: the user's PC phonebook.
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <memory>

#include "CliBook.h"
#include "CliCommand.h"
#include "CliOutput.h"
#include "ConsoleUi.h"
#include "base/Cp949.h"
#include "phonebook/PhoneBook.h"

namespace tw::cli {
namespace {

// T takes N from the array type, so each fixed-size record field goes to FieldText with its full
// byte count. Its text is converted with Cp949ToUtf8 and wrapped by Q.
template <size_t N>
QString T(const char (&field)[N]) {
  return Q(Cp949ToUtf8(FieldText(field, N)));
}
// This overload is for fields reached through a pointer, where the size cannot be deduced, so the
// caller gives it. For example, mail text is read with 34, the same length Apply writes.
QString T(const char* field, size_t n) { return Q(Cp949ToUtf8(FieldText(field, n))); }

// Emits every field of the slot, including empty ones. The anniversaries and numbers arrays cover
// every element of e.anniv and e.numbers.slot, whatever annivCount and numbers.count say; the
// counts are reported beside them.
QJsonObject EntryJson(const CPhoneBook& pb, int slot) {
  // The slot is not range-checked here. List only passes 0..kBookSlots-1, and only for slots that
  // HasName.
  const BookEntry& e = pb.book[slot];
  QJsonObject o;
  o["slot"] = slot;
  o["handsetIndex"] = e.handsetIndex;
  o["status"] = QString::fromUtf8(StatusMark(e.handsetIndex));
  o["groupCount"] = e.groupCount;
  o["group1"] = e.group1;
  // Only group1 is resolved to a name through pb.GroupName; group2 is emitted as its raw number.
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
  // Three mail slots are read, but Apply writes only the first two. The handset index comes from
  // MailIndex and the text from MailText, both by position.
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

// Reads the book of --user and prints it as indented JSON or as tab-separated columns. A parse
// error or a missing --user gives kExitUsage, and a failed Load gives kExitFailure; nothing is
// printed to stdout in those cases.
int List(const QStringList& args) {
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("Lists a user's PC phonebook: the list's columns, tab-separated, or JSON."));
  p.addHelpOption();
  QCommandLineOption user(QStringLiteral("user"), QStringLiteral("The user (Data/NAME.pb3)."), QStringLiteral("NAME"));
  QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Every field as JSON (UTF-8)."));
  p.addOption(user);
  p.addOption(json);
  // parse is used rather than process, so a bad option comes back here as kExitUsage instead of
  // ending the process inside Qt.
  if (!p.parse(args)) {
    ErrLine(p.errorText());
    return kExitUsage;
  }
  // "help" exists because addHelpOption registered it. It is checked only after a successful
  // parse, and its text goes to stdout with kExitOk.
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
    // Group slot 0 is never listed. A slot whose name starts with a zero byte counts as empty and
    // is skipped. The slot number is output so it can be passed to --group, which accepts
    // 1..kGroupSlots-1.
    for (int i = 1; i < kGroupSlots; ++i) {
      const GroupRecord& g = pb->groups[i];
      if (!g.name[0]) continue;
      groups.append(QJsonObject{{"slot", i}, {"id", g.id}, {"name", T(g.name)}, {"attribute", g.attribute},
                                {"bell", g.bell}, {"bellFile", T(g.bellFile)}});
    }
    root["groups"] = groups;
    QJsonArray entries;
    // Only slots with a name are listed, so the "slot" values can have gaps; for example, named
    // slots 0 and 3 give two entries numbered 0 and 3.
    for (int i = 0; i < kBookSlots; ++i)
      if (pb->book[i].HasName()) entries.append(EntryJson(*pb, i));
    root["entries"] = entries;
    Out(QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
    return kExitOk;
  }
  // The tab-separated form has one header line of kColumnCount titles, then one line per named
  // slot. Its cells come from ColumnText in the same column order.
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

// Entry fields from the command line.
struct EntryOptions {
  // Add uses --name to name the new person and Edit uses it to find the person. Apply never reads
  // it; a rename goes only through --new-name.
  QCommandLineOption name{QStringLiteral("name"), QStringLiteral("The person's name."), QStringLiteral("NAME")};
  QCommandLineOption newName{QStringLiteral("new-name"), QStringLiteral("edit: a new name."), QStringLiteral("NAME")};
  QCommandLineOption group{QStringLiteral("group"), QStringLiteral("Group 1 (group slot number)."), QStringLiteral("ID")};
  // May be repeated. Apply takes the values in the order given and fills the number slots from the
  // first one onward.
  QCommandLineOption number{QStringLiteral("number"),
                            QStringLiteral("A number as KIND:DIGITS, KIND one of m (mobile), h (home), o (office), "
                                           "p (pager), f; up to five, in order."),
                            QStringLiteral("KIND:DIGITS")};
  QCommandLineOption email{QStringLiteral("email"), QStringLiteral("An e-mail address (up to two)."), QStringLiteral("ADDR")};
  QCommandLineOption memo{QStringLiteral("memo"), QStringLiteral("The memo kept on the handset."), QStringLiteral("TEXT")};
  QCommandLineOption homeAddress{QStringLiteral("home-address"), QStringLiteral("Home address (PC only)."), QStringLiteral("TEXT")};
  QCommandLineOption officeAddress{QStringLiteral("office-address"), QStringLiteral("Office address (PC only)."),
                                   QStringLiteral("TEXT")};
  QCommandLineOption url{QStringLiteral("url"), QStringLiteral("Home page (PC only)."), QStringLiteral("URL")};
  void AddTo(QCommandLineParser& p) const {
    // The options are copied into the list and then into the parser. isSet on the members still
    // works because QCommandLineParser matches an option by its names.
    for (const auto& o : {name, newName, group, number, email, memo, homeAddress, officeAddress, url}) p.addOption(o);
  }
  // Applies the options given to e. False with a message on a bad value.
  bool Apply(const QCommandLineParser& p, BookEntry& e) const {
    // Text from the command line is turned from UTF-8 into CP949 before SetField stores it in a
    // field of the given size.
    auto set = [](char* field, size_t size, const QString& v) { SetField(field, size, Utf8ToCp949(v.toStdString())); };
    if (p.isSet(newName)) set(e.name, sizeof e.name, p.value(newName));
    // On a bad --group, the function returns before touching the later fields, but a --new-name
    // already applied stays in e. Add and Edit work on a local copy, so a false return leaves the
    // book unchanged.
    if (p.isSet(group)) {
      bool ok = false;
      int g = p.value(group).toInt(&ok);
      if (!ok || g < 1 || g >= kGroupSlots) {
        ErrLine(QStringLiteral("telvana: --group takes a group slot 1..21"));
        return false;
      }
      e.group1 = static_cast<uint8_t>(g);
    }
    // All digits and kinds are cleared first, so the given numbers replace the whole set rather
    // than merging with the old ones. Apply does not change numbers.count.
    if (p.isSet(number)) {
      for (NumberSlot& s : e.numbers.slot) {
        std::memset(s.digits, 0, sizeof s.digits);
        s.kind = 0;
      }
      const QStringList values = p.values(number);
      // At most five values are used, and any beyond the fifth are ignored.
      for (int i = 0; i < values.size() && i < 5; ++i) {
        const QString kind = values[i].section(QLatin1Char(':'), 0, 0).toLower();
        const QString digits = values[i].section(QLatin1Char(':'), 1);
        static const QString kinds = QStringLiteral("mhopf");
        // Example: "O:0212345" is lowercased to kind "o", which is at index 2 in "mhopf", so k =
        // 3. "x:1" gives indexOf -1, so k = 0, and a kind of two letters also gives 0; both fail.
        // The digits are everything after the first colon, so "m:12:34" stores "12:34".
        int k = kind.size() == 1 ? int(kinds.indexOf(kind)) + 1 : 0;
        if (k <= 0 || digits.isEmpty()) {
          ErrLine(QStringLiteral("telvana: --number takes KIND:DIGITS, KIND one of m h o p f"));
          return false;
        }
        // Digits are stored as the UTF-8 bytes given, without CP949 conversion, through the
        // SetField overload that takes the array itself.
        SetField(e.numbers.slot[i].digits, digits.toStdString());
        e.numbers.slot[i].kind = static_cast<uint8_t>(k);
      }
    }
    if (p.isSet(email)) {
      const QStringList values = p.values(email);
      // Both text slots are rewritten each time. A single --email clears the second slot, while
      // the third slot and the mail handset indices are left alone.
      for (int j = 0; j < 2; ++j) set(e.MailText(j), 34, j < values.size() ? values[j] : QString());
    }
    if (p.isSet(memo)) set(e.memo, sizeof e.memo, p.value(memo));
    if (p.isSet(homeAddress)) set(e.homeAddress, sizeof e.homeAddress, p.value(homeAddress));
    if (p.isSet(officeAddress)) set(e.officeAddress, sizeof e.officeAddress, p.value(officeAddress));
    if (p.isSet(url)) set(e.url, sizeof e.url, p.value(url));
    return true;
  }
};

// Opens the session with true, as send does; add, edit, delete and move-group pass false. After
// that it only reports counts, since Open does the connecting.
int Download(const QStringList& args) {
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("Receives the handset's phonebook and merges it into the user's.\n\n") +
                              LinkExitHelp());
  BookSession s;
  s.AddOptions(p, true);
  QCommandLineOption timing(QStringLiteral("timing"),
                            QStringLiteral("Print the download's time beside its bound: the fixed waits, the quiet "
                                           "periods of the line and the wire time of every byte."));
  p.addOption(timing);
  int status = 0;
  // When ParseOrExit returns false, status already holds the exit code, for help or for a usage
  // error.
  if (!ParseOrExit(p, args, status)) return status;
  // The flag is stored before Open is called, so the session has it while it opens.
  s.timing = p.isSet(timing);
  status = s.Open(p, true);
  if (status != kExitOk) return status;
  OutLine(QStringLiteral("%1 persons, %2 groups in the phonebook of %3")
              .arg(s.Book().count)
              .arg(s.Sync().GroupCountUsed())
              .arg(p.value(s.user)));
  // In this file, every return after a successful Open goes through s.Finish, which gets the exit
  // code to return.
  return s.Finish(kExitOk);
}

int Add(const QStringList& args) {
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("Adds a person (written to the handset when --port is given)."));
  BookSession s;
  EntryOptions eo;
  s.AddOptions(p, true);
  eo.AddTo(p);
  int status = 0;
  if (!ParseOrExit(p, args, status)) return status;
  status = s.Open(p, false);
  if (status != kExitOk) return status;
  // A new person starts cleared, with one group, the unassigned group id and the --name text
  // (empty when --name is missing). The other options are then applied over it.
  BookEntry e;
  e.Clear();
  e.groupCount = 1;
  e.group1 = kUnassignedGroupId;
  SetField(e.name, Utf8ToCp949(p.value(eo.name).toStdString()));
  if (!eo.Apply(p, e)) return s.Finish(kExitUsage);
  // AddEntry takes the person from s.dialogs.entry, so it must be set before the call.
  s.dialogs.entry = e;
  s.ui.SetDefaultAnswer(kIdNo);  // an existing name and group is not replaced unless asked on the terminal
  // Only the result 1 counts as success; any other value gives kExitFailure.
  return s.Finish(s.Sync().AddEntry() == 1 ? kExitOk : kExitFailure);
}

int Edit(const QStringList& args) {
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("Changes a person found by --name (written through when --port is given)."));
  BookSession s;
  EntryOptions eo;
  s.AddOptions(p, true);
  eo.AddTo(p);
  int status = 0;
  if (!ParseOrExit(p, args, status)) return status;
  status = s.Open(p, false);
  if (status != kExitOk) return status;
  // Runs after Open, so the lookup searches the book as the session has it.
  std::vector<int> slots = SlotsNamed(s.Book(), p.value(eo.name));
  if (slots.empty()) {
    ErrLine(QStringLiteral("telvana: no person named ") + p.value(eo.name));
    return s.Finish(kExitFailure);
  }
  // When several persons share the name, only the first matching slot is edited. The copy means a
  // failing Apply leaves the stored entry unchanged.
  BookEntry e = s.Book().book[slots.front()];
  if (!eo.Apply(p, e)) return s.Finish(kExitUsage);
  s.dialogs.entry = e;
  return s.Finish(s.Sync().EditEntry(slots.front()) == 1 ? kExitOk : kExitFailure);
}

// delete, send and move-group act on the persons named as arguments.
int OnNamed(const QStringList& args, const QString& what) {
  QCommandLineParser p;
  BookSession s;
  s.AddOptions(p, true);
  QCommandLineOption group(QStringLiteral("group"), QStringLiteral("move-group: the new group slot."), QStringLiteral("ID"));
  // --group is registered only for move-group, so passing it to delete or send is a parse error.
  if (what == QStringLiteral("move-group")) p.addOption(group);
  p.addPositionalArgument(QStringLiteral("names"), QStringLiteral("The persons' names."), QStringLiteral("NAME..."));
  int status = 0;
  if (!ParseOrExit(p, args, status)) return status;
  // Only send opens the session with true.
  status = s.Open(p, what == QStringLiteral("send"));
  if (status != kExitOk) return status;
  // Every name must match before anything changes: one unknown name ends the command with no
  // action. Slots from all names are appended in order, so a name given twice adds its slots
  // twice.
  std::vector<int> slots;
  for (const QString& n : p.positionalArguments()) {
    std::vector<int> found = SlotsNamed(s.Book(), n);
    if (found.empty()) {
      ErrLine(QStringLiteral("telvana: no person named ") + n);
      return s.Finish(kExitFailure);
    }
    slots.insert(slots.end(), found.begin(), found.end());
  }
  int r = 0;
  if (what == QStringLiteral("delete")) {
    r = s.Sync().DeleteSelected(slots);
  } else if (what == QStringLiteral("send")) {
    r = s.Sync().SendSelected(slots);
  } else {
    // Reached only for move-group. A missing --group gives an empty value, toInt fails, and the
    // usage error is returned through Finish.
    bool ok = false;
    int g = p.value(group).toInt(&ok);
    if (!ok || g < 1 || g >= kGroupSlots) {
      ErrLine(QStringLiteral("telvana: --group takes a group slot 1..21"));
      return s.Finish(kExitUsage);
    }
    // ChangeGroupOfSelected reads the target group from s.dialogs.group.
    s.dialogs.group = static_cast<uint8_t>(g);
    r = s.Sync().ChangeGroupOfSelected(slots);
  }
  return s.Finish(r == 1 ? kExitOk : kExitFailure);
}

// args[0] is read unconditionally, so args must not be empty. The sub-command sees "program
// action" as its program name; for example, {"telvana","list","--json"} becomes {"telvana
// list","--json"}.
int RunPhonebook(const QStringList& args) {
  const QString action = args.size() > 1 ? args[1] : QString();
  QStringList rest = args.mid(2);
  rest.prepend(args[0] + QLatin1Char(' ') + action);
  if (action == QStringLiteral("list")) return List(rest);
  if (action == QStringLiteral("download")) return Download(rest);
  if (action == QStringLiteral("add")) return Add(rest);
  if (action == QStringLiteral("edit")) return Edit(rest);
  if (action == QStringLiteral("delete") || action == QStringLiteral("send") || action == QStringLiteral("move-group"))
    return OnNamed(rest, action);
  Out(QStringLiteral(
      "usage: telvana phonebook ACTION --user NAME [options]\n"
      "  list [--json]                  the PC phonebook\n"
      "  download --port P              receive and merge the handset's phonebook\n"
      "  add --name N [fields]          add a person\n"
      "  edit --name N [fields]         change a person\n"
      "  delete NAME...                 delete persons\n"
      "  send NAME... --port P          send persons to the handset\n"
      "  move-group --group ID NAME...  change the persons' group\n"
      "With --port (and --password) the handset is connected and its phonebook downloaded first;\n"
      "the changes are then written through to it. 'telvana phonebook ACTION --help' for the options.\n"));
  // The usage text above goes to stdout for every unknown action. Only --help and -h return
  // kExitOk; no action or any other word returns kExitUsage.
  return action == QStringLiteral("--help") || action == QStringLiteral("-h") ? kExitOk : kExitUsage;
}

}  // namespace
}  // namespace tw::cli

TELVANA_CLI_COMMAND("phonebook", "The phonebook: list, download, add, edit, delete, send, move-group.", tw::cli::RunPhonebook);
