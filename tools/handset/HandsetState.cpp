/*
 * Keeps the handset's own data (its description, password and phonebook) in a JSON file in a state
 * folder, and turns the description into the bytes of the description response. Description fields
 * go to and from JSON one key each. FromJson keeps the current value of any absent key, so a
 * partial file overrides only what it names. Load reads the file, or writes the defaults when it
 * cannot be opened; Save writes the whole state back. PackedPassword turns the password text into
 * the 16-bit value that requests carry.
 */
#include "HandsetState.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "base/Bytes.h"
#include "base/Cp949.h"
#include "base/FileIo.h"

namespace tw::handset {
namespace {

// Converts to CP949, then pads with zero bytes or cuts to exactly width bytes, so each field
// always takes width bytes. A text longer than width loses its tail and keeps no terminator.
void PutField(std::vector<uint8_t>& out, const QString& text, size_t width) {
  std::string s = Utf8ToCp949(text.toStdString());
  s.resize(width, '\0');
  out.insert(out.end(), s.begin(), s.end());
}
// Both writers put the most significant byte first, so 600 becomes 02 58.
void PutBE16v(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
void PutBE32v(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

}  // namespace

// Wire sends the three lists in this order, and FromJson replaces them by position.
Description::Description() {
  lists[0].title = QStringLiteral("벨소리");
  lists[0].names = QStringList{QStringLiteral("기본벨"), QStringLiteral("따르릉"), QStringLiteral("짤랑짤랑"),
                               QStringLiteral("뻐꾸기"), QStringLiteral("봄의왈츠"), QStringLiteral("엘리제를위하여")};
  lists[1].title = QStringLiteral("애니메이션");
  lists[1].names = QStringList{QStringLiteral("바다"), QStringLiteral("불꽃놀이"), QStringLiteral("고양이")};
  lists[2].title = QStringLiteral("알람음");
  lists[2].names = QStringList{QStringLiteral("새소리"), QStringLiteral("시계")};
}

// Lays out fixed-width fields in a set order: the three texts as 11, 16 and 16 bytes, then
// maxBook, thirteen one-byte limits, the name lists, the SMS limits, fixed zero bytes around
// animDataLen, and finally the memo, schedule and holiday limits. With the default six, three and
// two names, the lists take 16×7, 1+16×4 and 1+16×3 bytes.
std::vector<uint8_t> Description::Wire() const {
  std::vector<uint8_t> w;
  PutField(w, number, 11);
  PutField(w, model, 16);
  PutField(w, ident3, 16);
  PutBE16v(w, maxBook);
  // The first list's count rides as the last of the thirteen limits, so the loop below writes a
  // count byte only for the second and third lists. Every count is capped at 255 names.
  uint8_t n1 = uint8_t(std::min<qsizetype>(lists[0].names.size(), 255));
  const uint8_t limits[13] = {maxSpeedDial, maxGroup, nameLen, numberLen, 0, 0, emailLen, 0, annivNameLen, 0,
                              groupNameLen, groupAttrFlag, n1};
  w.insert(w.end(), limits, limits + 13);
  for (int k = 0; k < 3; ++k) {
    uint8_t n = uint8_t(std::min<qsizetype>(lists[k].names.size(), 255));
    if (k > 0) w.push_back(n);
    // An empty list is only its count byte (or the zero among the limits for the first list), with
    // no title.
    if (n == 0) continue;
    PutField(w, lists[k].title, 16);
    for (int i = 0; i < n; ++i) PutField(w, lists[k].names[i], 16);
  }
  const uint8_t sms[4] = {smsTextLen, smsNumberLen, maxSmsMo, maxSmsMt};
  w.insert(w.end(), sms, sms + 4);
  for (int i = 0; i < 4; ++i) PutBE32v(w, 0);
  w.push_back(0);
  w.push_back(0);
  PutBE16v(w, animDataLen);
  PutBE32v(w, 0);
  w.push_back(0);
  PutBE32v(w, 0);
  const uint8_t tail[8] = {0, 0, 0, memoLen, scheduleCapacity, scheduleTextLen, holidayCapacity, holidayNameLen};
  w.insert(w.end(), tail, tail + 8);
  return w;
}

// Uses the same key names that FromJson reads, so a saved file loads back to the same values.
QJsonObject Description::ToJson() const {
  QJsonObject o;
  o["number"] = number;
  o["model"] = model;
  o["ident3"] = ident3;
  o["maxBook"] = maxBook;
  o["maxSpeedDial"] = maxSpeedDial;
  o["maxGroup"] = maxGroup;
  o["nameLength"] = nameLen;
  o["numberLength"] = numberLen;
  o["emailLength"] = emailLen;
  o["annivNameLength"] = annivNameLen;
  o["groupNameLength"] = groupNameLen;
  o["groupAttributeFlag"] = groupAttrFlag;
  QJsonArray ls;
  for (const NameList& l : lists) {
    QJsonObject lo;
    lo["title"] = l.title;
    lo["names"] = QJsonArray::fromStringList(l.names);
    ls.append(lo);
  }
  o["nameLists"] = ls;
  o["smsTextLength"] = smsTextLen;
  o["smsNumberLength"] = smsNumberLen;
  o["maxSmsMo"] = maxSmsMo;
  o["maxSmsMt"] = maxSmsMt;
  o["animationDataLength"] = animDataLen;
  o["memoLength"] = memoLen;
  o["scheduleCapacity"] = scheduleCapacity;
  o["scheduleTextLength"] = scheduleTextLen;
  o["holidayCapacity"] = holidayCapacity;
  o["holidayNameLength"] = holidayNameLen;
  return o;
}

void Description::FromJson(const QJsonObject& o) {
  // A key that is present but not a number keeps the current value through toInt's default. Values
  // are cast to eight bits with no range check, so 300 is stored as 44.
  auto u8 = [&](const char* key, uint8_t& v) {
    if (o.contains(key)) v = uint8_t(o[key].toInt(v));
  };
  if (o.contains("number")) number = o["number"].toString();
  if (o.contains("model")) model = o["model"].toString();
  if (o.contains("ident3")) ident3 = o["ident3"].toString();
  if (o.contains("maxBook")) maxBook = uint16_t(o["maxBook"].toInt(maxBook));
  u8("maxSpeedDial", maxSpeedDial);
  u8("maxGroup", maxGroup);
  u8("nameLength", nameLen);
  u8("numberLength", numberLen);
  u8("emailLength", emailLen);
  u8("annivNameLength", annivNameLen);
  u8("groupNameLength", groupNameLen);
  u8("groupAttributeFlag", groupAttrFlag);
  // Lists are replaced by position, up to three. Lists past the array's end keep their contents,
  // while a present entry with no title or names clears them.
  if (o.contains("nameLists")) {
    QJsonArray ls = o["nameLists"].toArray();
    for (int k = 0; k < 3 && k < ls.size(); ++k) {
      QJsonObject lo = ls[k].toObject();
      lists[k].title = lo["title"].toString();
      lists[k].names.clear();
      for (const auto& n : lo["names"].toArray()) lists[k].names << n.toString();
    }
  }
  u8("smsTextLength", smsTextLen);
  u8("smsNumberLength", smsNumberLen);
  u8("maxSmsMo", maxSmsMo);
  u8("maxSmsMt", maxSmsMt);
  if (o.contains("animationDataLength")) animDataLen = uint16_t(o["animationDataLength"].toInt(animDataLen));
  u8("memoLength", memoLen);
  u8("scheduleCapacity", scheduleCapacity);
  u8("scheduleTextLength", scheduleTextLen);
  u8("holidayCapacity", holidayCapacity);
  u8("holidayNameLength", holidayNameLen);
}

bool HandsetState::Load(const QString& folder) {
  QFile f(folder + "/handset.json");
  // Opening fails when the file is absent, so the defaults are written and Save's result is
  // returned.
  if (!f.open(QIODevice::ReadOnly)) return Save(folder);
  // A malformed file gives an empty object here, and every field then keeps its default.
  QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
  if (o.contains("password")) password = o["password"].toString();
  description.FromJson(o["description"].toObject());
  if (o.contains("phonebook")) book.FromJson(o["phonebook"].toObject());
  return true;
}

bool HandsetState::Save(const QString& folder) const {
  // mkpath makes the folder and any parents first, so a new state folder needs no setup.
  QDir().mkpath(folder);
  QJsonObject o;
  o["password"] = password;
  o["description"] = description.ToJson();
  o["phonebook"] = book.ToJson();
  QByteArray bytes = QJsonDocument(o).toJson();
  return SaveFileAtomically((folder + "/handset.json").toStdString(), bytes.constData(), size_t(bytes.size()));
}

// Takes up to four characters, one nibble each, with the first character highest. '1' to '9' stand
// for themselves, '0' is 0xA, '*' is 0xB, '#' is 0xC, and a character with no digit value gives
// 0xF. So "1234" gives 0x1234, the default "0000" gives 0xAAAA, and "12" gives 0x0012.
uint16_t HandsetState::PackedPassword() const {
  uint16_t v = 0;
  for (QChar c : password.left(4)) {
    int k = c == '0' ? 0xA : c == '*' ? 0xB : c == '#' ? 0xC : c.digitValue();
    v = uint16_t((v << 4) | (k & 0xF));
  }
  return v;
}

}  // namespace tw::handset
