// `telvana phonebook list` on a user's file, as a script would run it.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "RecordingUi.h"
#include "base/Cp949.h"
#include "base/Home.h"
#include "phonebook/PhoneBook.h"

namespace tw {
namespace {

// Holds the exit status and both output streams of one CLI run.
struct CliRun {
  int status;
  QString out, err;
};

// Runs the binary compiled in as TELVANA_CLI_PATH, waits up to 60 s, and decodes both streams as
// UTF-8.
CliRun Telvana(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(TELVANA_CLI_PATH), args);
  p.waitForFinished(60000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(PhonebookList, TextColumnsAndJsonFields) {
  QTemporaryDir home;
  // Pointing the home at the scratch folder makes PathFor and the CLI's --home name the same file.
  ResolveHome(home.path().toStdString());
  auto pb = std::make_unique<CPhoneBook>();
  SetField(pb->groups[1].name, Utf8ToCp949("가족"));
  pb->groupCount = 19;
  BookEntry& e = pb->book[1];
  e.handsetIndex = 4;
  e.groupCount = 1;
  e.group1 = 1;
  SetField(e.name, Utf8ToCp949("김민준"));
  SetField(e.numbers.slot[0].digits, "0111234567");
  e.numbers.slot[0].kind = kNumMobile;
  e.numbers.slot[0].handsetIndex = 9;
  e.anniv[0] = {3, kAnnivNamed, {}, 3, 1, 1, 0, 2002};
  SetField(e.anniv[0].name, Utf8ToCp949("첫월급"));
  SetField(e.mail.email[0].text, "kim@example.co.kr");
  pb->count = 1;
  testing::RecordingUi ui;
  // The book is written through the program's own save path before the CLI reads it.
  ASSERT_TRUE(pb->Save(CPhoneBook::PathFor("kim"), ui));

  CliRun text = Telvana({"--home", home.path(), "phonebook", "list", "--user", "kim"});
  ASSERT_EQ(text.status, 0) << text.err.toStdString();
  // SkipEmptyParts drops the empty piece after the final newline, leaving the header and one row.
  QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  // The header and each row are tab-separated into kColumnCount fields.
  EXPECT_EQ(lines[0].split('\t').size(), kColumnCount);
  EXPECT_EQ(lines[0].split('\t')[0], QStringLiteral("이름"));
  QStringList row = lines[1].split('\t');
  ASSERT_EQ(row.size(), kColumnCount);
  EXPECT_EQ(row[kColName], QStringLiteral("김민준"));
  EXPECT_EQ(row[kColGroup], QStringLiteral("가족"));
  // The mobile kind adds the M) prefix, and the ten digits are grouped 3-3-4.
  EXPECT_EQ(row[kColNumber1], QStringLiteral("M)011-123-4567"));
  EXPECT_EQ(row[kColAnniv1], QStringLiteral("첫월급 2002/3/1 (음)"));
  EXPECT_EQ(row[kColEmail1], QStringLiteral("kim@example.co.kr"));

  CliRun json = Telvana({"--home", home.path(), "phonebook", "list", "--user", "kim", "--json"});
  ASSERT_EQ(json.status, 0) << json.err.toStdString();
  QJsonObject root = QJsonDocument::fromJson(json.out.toUtf8()).object();
  QJsonArray entries = root["entries"].toArray();
  ASSERT_EQ(entries.size(), 1);
  QJsonObject j = entries[0].toObject();
  EXPECT_EQ(j["name"].toString(), QStringLiteral("김민준"));
  EXPECT_EQ(j["handsetIndex"].toInt(), 4);
  EXPECT_EQ(j["numbers"].toArray()[0].toObject()["digits"].toString(), QStringLiteral("0111234567"));
  EXPECT_EQ(j["numbers"].toArray()[0].toObject()["handsetIndex"].toInt(), 9);
  // The anniversary that the text column marks appears in the JSON with lunar set to true.
  EXPECT_EQ(j["anniversaries"].toArray()[0].toObject()["lunar"].toBool(), true);
  EXPECT_EQ(root["groups"].toArray()[0].toObject()["name"].toString(), QStringLiteral("가족"));

  // Without --user the command exits with status 2.
  CliRun missing = Telvana({"--home", home.path(), "phonebook", "list"});
  EXPECT_EQ(missing.status, 2);
}

}  // namespace
}  // namespace tw
