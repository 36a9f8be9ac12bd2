#pragma once
// The PC phonebook of one user: 601 entry slots with their counters, the
// group table of 22 slots, the speed dials and the handset description that
// heads the user's ".pb3" file.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Ui.h"
#include "protocol/BookRecords.h"
#include "protocol/PhoneSpec.h"

namespace tw {

// The list's columns, in their order.
enum BookColumn : int {
  kColName = 0,
  kColStatus,
  kColGroup,
  kColNumber1,  // .. kColNumber1 + 4
  kColAnniv1 = kColNumber1 + 5,
  kColAnniv2,
  kColEmail1,
  kColEmail2,
  kColHome,
  kColOffice,
  kColMemo,
  kColUrl,
  kColumnCount
};
// The column titles ("이름", "", "그룹", "전화번호1" ...), UTF-8.
const char* ColumnTitle(int column);

class CPhoneBook {
 public:
  PhoneSpec spec;
  BookEntry book[kBookSlots];
  int32_t count = 0;      // the number of entries
  int32_t highWater = 0;  // one more than the highest slot ever filled
  GroupRecord groups[kGroupSlots];
  int32_t groupCount = 20;
  SpeedDialItem speedDials[kSpeedDials];

  CPhoneBook();

  // Clears the entry and group tables (the description stays).
  void Clear();
  // The user's file: Data/<user>.pb3.
  static std::string PathFor(const std::string& user);

  // Loads a phonebook file. A missing file gives an empty phonebook with the
  // group "지정안됨"; damaged counts are told to the user. Returns false only
  // when the file exists but cannot be read.
  bool Load(const std::string& path, IUserInterface& ui);
  void LoadBytes(const uint8_t* data, size_t size, IUserInterface& ui);
  // Writes the file (the folder is created, the old file replaced whole).
  bool Save(const std::string& path, IUserInterface& ui) const;
  std::vector<uint8_t> SaveBytes() const;

  // Orders the entries by a column; they then fill slots 1..count in that order.
  void Sort(int column, bool descending);

  // The slots 1..WalkEnd() hold every entry: the handset's capacity, or further
  // when the table holds more.
  int WalkEnd() const;
  int FirstFreeSlot() const;  // 1..WalkEnd(), or -1

  // Items stored on the handset, and whether it has room for one more.
  int HandsetNumberCount() const;
  int HandsetAnnivCount() const;
  int HandsetEmailCount() const;
  bool NumberRoom() const { return HandsetNumberCount() < kMaxBookEntries; }
  bool AnnivRoom() const { return HandsetAnnivCount() < kMaxBookEntries; }
  bool EmailRoom() const { return HandsetEmailCount() < kMaxBookEntries; }

  // The name of the first entry one of whose numbers matches (a leading 011,
  // 016, 017, 018 or 019 is ignored on both sides), else the number formatted.
  // UTF-8.
  std::string FindNameByNumber(const std::string& digits) const;
  // The group's name (UTF-8), "" for an id outside the table.
  std::string GroupName(uint8_t id) const;
  // The text of a list cell (UTF-8).
  std::string ColumnText(const BookEntry& e, int column) const;
};

// Sorts slots of a block: new items (not yet on the handset) keep their
// positions among themselves in reverse order; the count becomes new + removed
// + kept. The upload count is new + kept.
void NormaliseNumbers(NumberBlock& block);
void NormaliseMail(BookEntry& entry);
int UploadCountNumbers(const NumberBlock& block);
int UploadCountMail(const BookEntry& entry);
// Sets both blocks' counts for a pending upload.
void CountForUpload(BookEntry& entry);

// Compares texts ignoring the case of ASCII letters (bytes otherwise, unsigned).
int CompareNoCase(const std::string& a, const std::string& b);
inline bool SameNoCase(const std::string& a, const std::string& b) { return CompareNoCase(a, b) == 0; }

// "생일 2002/3/1 (양)" and the like; "" for no anniversary. UTF-8.
std::string FormatAnniversary(const AnnivItem& item);
// "M)011-123-4567"; "" when there are no digits. UTF-8.
std::string NumberCell(const NumberSlot& slot);
// The status mark: "" not on the handset, "X" changed offline, "D" removed, "●" on the handset.
const char* StatusMark(uint16_t handsetIndex);
// Kind names for lists that show numbers with their kind: "(휴대폰)", "(집)", "(회사)", "(호출기)".
const char* NumberKindLabel(uint8_t kind);

}  // namespace tw
