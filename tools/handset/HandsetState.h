#pragma once
// What the virtual handset knows about itself: its description fields and
// password, kept as JSON in its state folder ("handset.json"). Texts are UTF-8
// in the file and go out as CP949.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "HandsetBook.h"

namespace tw::handset {

struct NameList {
  QString title;
  QStringList names;
};

struct Description {
  QString number = QStringLiteral("0111234567");
  QString model = QStringLiteral("TW-1000");
  QString ident3 = QStringLiteral("Ver 1.02");
  uint16_t maxBook = 600;
  uint8_t maxSpeedDial = 99;
  uint8_t maxGroup = 19;
  uint8_t nameLen = 16;
  uint8_t numberLen = 32;
  uint8_t emailLen = 32;
  uint8_t annivNameLen = 16;
  uint8_t groupNameLen = 16;
  uint8_t groupAttrFlag = 1;
  NameList lists[3];
  uint8_t smsTextLen = 80;
  uint8_t smsNumberLen = 32;
  uint8_t maxSmsMo = 100;
  uint8_t maxSmsMt = 100;
  uint16_t animDataLen = 8;
  uint8_t memoLen = 64;
  uint8_t scheduleCapacity = 100;
  uint8_t scheduleTextLen = 60;
  uint8_t holidayCapacity = 50;
  uint8_t holidayNameLen = 20;

  Description();
  // The data of the description response, as the handset sends it.
  std::vector<uint8_t> Wire() const;
  QJsonObject ToJson() const;
  void FromJson(const QJsonObject& o);
};

struct HandsetState {
  QString password = QStringLiteral("0000");
  Description description;
  HandsetBook book;

  HandsetState() { book.SetDefaults(); }

  // Loads folder/handset.json; a missing file gives the defaults (and writes them).
  bool Load(const QString& folder);
  bool Save(const QString& folder) const;
  // The password packed as the PC sends it.
  uint16_t PackedPassword() const;
};

}  // namespace tw::handset
