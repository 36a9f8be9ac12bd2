#pragma once
// The phonebook records, byte for byte as the phonebook file keeps them (all
// numbers little-endian, texts CP949 ended by a zero byte inside their
// fields). The phonebook commands fill them from the handset's records.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/Cp949.h"

namespace tw {

static_assert(std::endian::native == std::endian::little, "the records are kept in little-endian memory order");

// Markers in BookEntry::handsetIndex besides a real handset index (1..600).
constexpr uint16_t kNotOnHandset = 0;
constexpr uint16_t kChangedOffline = 0xFFFE;  // changed on the PC while no handset was connected ("X")
constexpr uint16_t kRemovedEntry = 0xFFFF;    // removed, never saved ("D")

enum AnnivKind : uint8_t { kAnnivNone = 0, kAnnivBirthday = 1, kAnnivWedding = 2, kAnnivFirstMeeting = 3, kAnnivNamed = 4 };
enum NumberKind : uint8_t { kNumNone = 0, kNumMobile = 1, kNumHome = 2, kNumOffice = 3, kNumPager = 4, kNumFifth = 5 };

// Copies text into a fixed field, cut so that its terminating zero fits.
inline void SetField(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size() < size - 1 ? text.size() : size - 1);
}
template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  SetField(field, N, text);
}
template <size_t N>
std::string GetField(const char (&field)[N]) {
  return FieldText(field, N);
}

struct AnnivItem {
  int16_t handsetIndex;
  uint8_t kind;
  char name[17];
  uint8_t month;
  uint8_t day;
  uint8_t lunar;  // 0 solar, non-zero lunar
  uint8_t reserved;
  int16_t year;
};
static_assert(sizeof(AnnivItem) == 26);

struct MailItem {
  int16_t handsetIndex;
  char text[34];
};
static_assert(sizeof(MailItem) == 36);

// The e-mail items of an entry: e-mail 1 and 2 here, the handset memo item's
// index at the end; its text follows the block in BookEntry.
struct MailBlock {
  int16_t handsetIndex;  // copy of the entry's
  uint8_t count;
  uint8_t reserved;
  MailItem email[2];
  int16_t memoItemIndex;
};
static_assert(sizeof(MailBlock) == 78);

struct NumberSlot {
  int16_t handsetIndex;
  char digits[33];
  uint8_t kind;
};
static_assert(sizeof(NumberSlot) == 36);

struct NumberBlock {
  int16_t handsetIndex;  // copy of the entry's
  uint8_t count;
  uint8_t reserved;
  NumberSlot slot[5];
};
static_assert(sizeof(NumberBlock) == 184);

struct BookEntry {
  uint16_t handsetIndex;
  uint8_t groupCount;
  uint8_t group1;
  uint8_t group2;
  char name[17];
  char memo[65];
  char memo2[65];  // PC only
  uint8_t annivCount;
  uint8_t reserved;
  AnnivItem anniv[3];
  char homeAddress[33];    // PC only
  char officeAddress[33];  // PC only
  char url[34];            // PC only
  MailBlock mail;
  char memoItem[34];  // the third e-mail item: the handset's memo item
  NumberBlock numbers;

  void Clear() { std::memset(this, 0, sizeof *this); }
  bool HasName() const { return name[0] != 0; }
  // E-mail item j (0, 1: e-mail 1 and 2; 2: the memo item).
  int16_t& MailIndex(int j) { return j < 2 ? mail.email[j].handsetIndex : mail.memoItemIndex; }
  char* MailText(int j) { return j < 2 ? mail.email[j].text : memoItem; }
  const char* MailText(int j) const { return j < 2 ? mail.email[j].text : memoItem; }
  int16_t MailIndex(int j) const { return j < 2 ? mail.email[j].handsetIndex : mail.memoItemIndex; }
};
static_assert(sizeof(BookEntry) == 628);
static_assert(offsetof(BookEntry, name) == 5);
static_assert(offsetof(BookEntry, memo) == 22);
static_assert(offsetof(BookEntry, memo2) == 87);
static_assert(offsetof(BookEntry, annivCount) == 152);
static_assert(offsetof(BookEntry, anniv) == 154);
static_assert(offsetof(BookEntry, homeAddress) == 232);
static_assert(offsetof(BookEntry, officeAddress) == 265);
static_assert(offsetof(BookEntry, url) == 298);
static_assert(offsetof(BookEntry, mail) == 332);
static_assert(offsetof(BookEntry, mail) + offsetof(MailBlock, email) + sizeof(MailItem) + offsetof(MailItem, text) == 374);
static_assert(offsetof(BookEntry, memoItem) == 410);
static_assert(offsetof(BookEntry, numbers) == 444);
static_assert(offsetof(BookEntry, numbers) + offsetof(NumberBlock, slot) + offsetof(NumberSlot, digits) == 450);

struct GroupRecord {
  uint8_t id;
  char name[17];
  uint8_t attribute;  // 0 normal, 1 secret, 2 being deleted
  uint8_t reserved;
  int16_t bell;  // 0 no bell, -1 the melody file named next, else the built-in bell list
  char bellFile[21];
  uint8_t reserved2;

  void Clear() { std::memset(this, 0, sizeof *this); }
};
static_assert(sizeof(GroupRecord) == 44);
static_assert(offsetof(GroupRecord, bell) == 20);
static_assert(offsetof(GroupRecord, bellFile) == 22);

struct SpeedDialItem {
  uint8_t number;
  uint8_t reserved;
  int16_t handsetIndex;  // of a NumberSlot; 0 unassigned
};
static_assert(sizeof(SpeedDialItem) == 4);

constexpr int kBookSlots = 601;  // 0..600
constexpr int kMaxBookEntries = 600;
constexpr int kGroupSlots = 22;  // 0..21
constexpr int kSpeedDials = 99;
constexpr uint8_t kUnassignedGroupId = 6;
constexpr const char* kUnassignedGroupName = "지정안됨";  // UTF-8; stored as CP949

}  // namespace tw
