#pragma once
// PhoneSpec: the 5260-byte handset description read at every connect. It is
// kept byte for byte (little-endian numbers, zero-ended CP949 texts) and is
// also the header of the phonebook file; fields without a known meaning are
// stored as received and written back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Bytes.h"
#include "base/Cp949.h"

namespace tw {

struct PhoneSpec {
  static constexpr size_t kSize = 5260;
  static constexpr int kMaxNames = 100;  // names in each of the three name lists

  // Offsets of the fields.
  enum : size_t {
    kNumber = 0,          // char[12]
    kModel = 12,          // char[17]
    kIdent3 = 29,         // char[17]
    kMaxBook = 46,        // u16
    kMaxSpeedDial = 48,   // u8
    kMaxGroup = 49,       // u8
    kNameLen = 50,        // u8
    kNumberLen = 51,      // u8
    kEmailLen = 54,       // u8
    kAnnivNameLen = 56,   // u8
    kGroupNameLen = 58,   // u8
    kGroupAttrFlag = 59,  // u8
    kList1Count = 60,     // u8
    kList1Title = 61,     // char[17]
    kList1Names = 78,     // 100 x char[17]
    kList2Count = 1778,
    kList2Title = 1779,
    kList2Names = 1796,
    kList3Count = 3496,
    kList3Title = 3497,
    kList3Names = 3514,
    kSmsTextLen = 5214,
    kSmsNumberLen = 5215,
    kMaxSmsMo = 5216,
    kMaxSmsMt = 5217,
    kValue1 = 5220,  // four u32
    kBytes2 = 5236,  // two bytes
    kAnimDataLen = 5238,  // u16
    kValue5 = 5240,  // u32
    kByte5 = 5244,
    kValue6 = 5248,  // u32
    kTail8 = 5252,   // eight bytes
    kMemoLen = 5255,
    kScheduleCapacity = 5256,
    kScheduleTextLen = 5257,
    kHolidayCapacity = 5258,
    kHolidayNameLen = 5259,
  };

  uint8_t bytes[kSize] = {};

  void Clear();
  // The values a phonebook has before any handset was seen.
  void SetDefaults();

  std::string Text(size_t offset, size_t width) const { return FieldText(bytes + offset, width); }
  std::string Number() const { return Text(kNumber, 12); }
  std::string Model() const { return Text(kModel, 17); }
  std::string Ident3() const { return Text(kIdent3, 17); }
  uint16_t MaxBookCount() const { return GetLE16(bytes + kMaxBook); }
  uint8_t U8(size_t offset) const { return bytes[offset]; }
  uint16_t U16(size_t offset) const { return GetLE16(bytes + offset); }
  uint32_t U32(size_t offset) const { return GetLE32(bytes + offset); }
  void SetU8(size_t offset, uint8_t v) { bytes[offset] = v; }
  void SetU16(size_t offset, uint16_t v) { PutLE16(bytes + offset, v); }

  // Name list k (0..2): its entry count, title and names.
  int ListCount(int list) const;
  std::string ListTitle(int list) const;
  std::string ListName(int list, int index) const;
};
static_assert(sizeof(PhoneSpec) == PhoneSpec::kSize, "PhoneSpec is 5260 bytes");

// Parses the data of the description response (code 0x0103) into the record.
// Fields missing at the end of a short response stay zero.
void ParsePhoneSpecWire(const uint8_t* data, size_t len, PhoneSpec& spec);

}  // namespace tw
