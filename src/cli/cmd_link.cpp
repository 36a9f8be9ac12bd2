// telvana link: the cable link itself.
#include <QCommandLineParser>
#include <memory>

#include "CliCommand.h"
#include "CliLink.h"
#include "CliOutput.h"
#include "base/Cp949.h"
#include "phonebook/FormatNumber.h"

namespace tw::cli {
namespace {

// Prints the handset description as key: value lines, converting the handset's CP949 strings to
// UTF-8. The capacity and length fields are read as single bytes, except the animation data
// length, which is read as 16 bits.
void PrintDescription(const PhoneSpec& s) {
  auto line = [](const char* key, const QString& value) { OutLine(QString::fromUtf8(key) + QStringLiteral(": ") + value); };
  auto text = [](const std::string& cp949) { return Q(Cp949ToUtf8(cp949)); };
  line("number", text(s.Number()));
  line("number-formatted", text(FormatNumber(s.Number())));
  line("model", text(s.Model()));
  line("ident", text(s.Ident3()));
  line("max-book", QString::number(s.MaxBookCount()));
  line("max-speed-dial", QString::number(s.U8(PhoneSpec::kMaxSpeedDial)));
  line("max-group", QString::number(s.U8(PhoneSpec::kMaxGroup)));
  line("max-sms-mo", QString::number(s.U8(PhoneSpec::kMaxSmsMo)));
  line("max-sms-mt", QString::number(s.U8(PhoneSpec::kMaxSmsMt)));
  line("name-length", QString::number(s.U8(PhoneSpec::kNameLen)));
  line("number-length", QString::number(s.U8(PhoneSpec::kNumberLen)));
  line("email-length", QString::number(s.U8(PhoneSpec::kEmailLen)));
  line("anniversary-name-length", QString::number(s.U8(PhoneSpec::kAnnivNameLen)));
  line("group-length", QString::number(s.U8(PhoneSpec::kGroupNameLen)));
  line("group-attribute", QString::number(s.U8(PhoneSpec::kGroupAttrFlag)));
  line("memo-length", QString::number(s.U8(PhoneSpec::kMemoLen)));
  line("sms-text-length", QString::number(s.U8(PhoneSpec::kSmsTextLen)));
  line("sms-number-length", QString::number(s.U8(PhoneSpec::kSmsNumberLen)));
  line("schedule-capacity", QString::number(s.U8(PhoneSpec::kScheduleCapacity)));
  line("schedule-text-length", QString::number(s.U8(PhoneSpec::kScheduleTextLen)));
  line("holiday-capacity", QString::number(s.U8(PhoneSpec::kHolidayCapacity)));
  line("holiday-name-length", QString::number(s.U8(PhoneSpec::kHolidayNameLen)));
  line("animation-data-length", QString::number(s.U16(PhoneSpec::kAnimDataLen)));
  // There are three lists, keyed list1 to list3. Each value is the list title, its count in
  // parentheses and, when it has entries, their names. For a title T with names a and b the line
  // reads 'list1: T (2): a, b'; with no names it is 'list1: T (0)'.
  for (int k = 0; k < 3; ++k) {
    QStringList names;
    for (int i = 0; i < s.ListCount(k); ++i) names << text(s.ListName(k, i));
    QString key = QStringLiteral("list%1").arg(k + 1);
    line(key.toUtf8().constData(), text(s.ListTitle(k)) + QStringLiteral(" (%1)").arg(s.ListCount(k)) +
                                       (names.isEmpty() ? QString() : QStringLiteral(": ") + names.join(QStringLiteral(", "))));
  }
}

// Handles 'link info': it parses the link options, requires exactly the one positional 'info',
// connects, prints the description and disconnects. A failed connect returns its status straight
// away, with nothing written to stdout.
int RunLink(const QStringList& args) {
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("The cable link.\n\n"
                                             "  info   connect, print the handset's description as key: value lines, disconnect\n\n") +
                              LinkExitHelp());
  p.addHelpOption();
  p.addPositionalArgument(QStringLiteral("action"), QStringLiteral("info"));
  LinkOptions link;
  link.AddTo(p);
  // Parse errors exit with status 2 before anything touches the port.
  if (!p.parse(args)) {
    ErrLine(p.errorText());
    return kExitUsage;
  }
  if (p.isSet(QStringLiteral("help"))) {
    Out(p.helpText());
    return kExitOk;
  }
  const QStringList pos = p.positionalArguments();
  if (pos.size() != 1 || pos[0] != QStringLiteral("info")) {
    ErrLine(QStringLiteral("telvana link: expected 'info'"));
    return kExitUsage;
  }
  ConsoleUi ui;
  // ui is declared before core, so it is destroyed after core.
  auto core = std::make_unique<CTelvCore>(ui);
  int status = ConnectFromOptions(*core, ui, p, link);
  if (status != kExitOk) return status;
  PrintDescription(core->Spec());
  core->DisconnectLink();
  return kExitOk;
}

}  // namespace
}  // namespace tw::cli

TELVANA_CLI_COMMAND("link", "The cable link: 'link info' reads the handset's description.", tw::cli::RunLink);
