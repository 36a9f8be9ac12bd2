#pragma once
// The handset's own phonebook: persons (with their numbers, e-mail items and
// anniversaries), groups with bells and speed dials. It assigns indices, keeps
// the 600-item limits and answers the phonebook commands in its own encoding.
#include <QJsonObject>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tw::handset {

class VirtualHandset;
struct Description;

struct HAnniv {
  uint16_t index = 0;
  uint8_t kind = 0;
  QString name;
  uint8_t month = 0, day = 0, lunar = 0;
  uint16_t year = 0;
};

struct HNumber {
  uint16_t index = 0;
  QString digits;
  uint8_t kind = 0;
};

struct HItem {
  uint16_t index = 0;
  QString text;
};

struct HPerson {
  uint8_t groupCount = 1, group1 = 6, group2 = 0;
  QString name, memo;
  std::array<HAnniv, 3> anniv;
  std::array<HNumber, 5> numbers;
  std::array<HItem, 3> items;  // e-mail 1, e-mail 2, memo item
};

struct HGroup {
  QString name;
  uint8_t attribute = 0;
  int16_t bell = 0;
  QString bellFile;
};

struct HandsetBook {
  static constexpr int kItemLimit = 600;  // numbers, anniversaries, e-mail items

  std::map<uint16_t, HPerson> persons;  // by person index
  std::map<uint8_t, HGroup> groups;     // by group id
  std::map<uint8_t, uint16_t> speedDials;  // dial number -> number index

  // Faults for tests: lose the answer of the next person creations (after
  // storing them), as a line that drops the reply would.
  int loseCreateAnswers = 0;

  void SetDefaults();
  // A full handset: persons 1..n with one number each (600 numbers at 600),
  // an e-mail item for every other one and an anniversary for every third.
  void Fill(int n);
  QJsonObject ToJson() const;
  void FromJson(const QJsonObject& o);
  int NumberCount() const;
  int AnnivCount() const;
  int ItemCount() const;

  // Installs the phonebook command handlers on the handset.
  static void Install(VirtualHandset& handset);
};

}  // namespace tw::handset
