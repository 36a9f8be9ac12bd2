/*
 * Turns the big-endian description response into the little-endian 5260-byte PhoneSpec record and
 * reads fields back from it. A WireReader walks the response in field order and reads zeros past
 * its end, so a short response leaves the remaining fields zero. CopyText and ReadNameList place
 * texts and the three name lists at their offsets.
 */
#include "protocol/PhoneSpec.h"

#include <algorithm>
#include <cstring>

namespace tw {
namespace {

// Offsets of the count, title and names of lists 0..2, indexed by list number.
constexpr size_t kListCount[3] = {PhoneSpec::kList1Count, PhoneSpec::kList2Count, PhoneSpec::kList3Count};
constexpr size_t kListTitle[3] = {PhoneSpec::kList1Title, PhoneSpec::kList2Title, PhoneSpec::kList3Title};
constexpr size_t kListNames[3] = {PhoneSpec::kList1Names, PhoneSpec::kList2Names, PhoneSpec::kList3Names};

// Reads the wire fields in order; what lies past the end of the data reads as zero.
class WireReader {
 public:
  WireReader(const uint8_t* data, size_t len) : m_data(data), m_len(len) {}
  // Copies n bytes to dst (zero past the end).
  void Copy(uint8_t* dst, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = Byte();
  }
  // Past the end the position still advances, so later fields keep their place and read as zero.
  uint8_t Byte() { return m_pos < m_len ? m_data[m_pos++] : (++m_pos, uint8_t(0)); }
  uint16_t BE16() {
    uint16_t hi = Byte();
    return static_cast<uint16_t>((hi << 8) | Byte());
  }
  uint32_t BE32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return v;
  }
  void Skip(size_t n) { m_pos += n; }

 private:
  const uint8_t* m_data;
  size_t m_len;
  size_t m_pos = 0;
};

// A text field: the copied bytes lose their trailing blanks and end with a zero.
void CopyText(WireReader& r, uint8_t* dst, size_t width) {
  // Needs width + 1 bytes at dst for the zero. Trailing blanks become zeros: "AB  " with width 4
  // ends as "AB" followed by zeros.
  r.Copy(dst, width);
  dst[width] = 0;
  size_t n = width;
  while (n > 0 && (dst[n - 1] == ' ' || dst[n - 1] == 0)) {
    if (dst[n - 1] == ' ') dst[n - 1] = 0;
    --n;
  }
}

void ReadNameList(WireReader& r, PhoneSpec& spec, int list, uint8_t count) {
  // The stored count is capped at 100, but all count names are consumed, and a count of 0 reads no
  // title either. Names sit 17 bytes apart: 16 bytes of text plus the zero.
  spec.bytes[kListCount[list]] = static_cast<uint8_t>(std::min<int>(count, PhoneSpec::kMaxNames));
  if (count == 0) return;
  CopyText(r, spec.bytes + kListTitle[list], 16);
  for (int k = 0; k < count; ++k) {
    if (k < PhoneSpec::kMaxNames) {
      CopyText(r, spec.bytes + kListNames[list] + 17 * size_t(k), 16);
    } else {
      r.Skip(16);  // the record holds 100 names; further ones are passed over
    }
  }
}

}  // namespace

void PhoneSpec::Clear() { std::memset(bytes, 0, sizeof bytes); }

void PhoneSpec::SetDefaults() {
  Clear();
  SetU16(kMaxBook, 300);
  bytes[kMaxSpeedDial] = 99;
  bytes[kMaxGroup] = 19;
  bytes[kNameLen] = 16;
  bytes[kNumberLen] = 34;
  bytes[kEmailLen] = 32;
  bytes[kAnnivNameLen] = 16;
  bytes[kGroupNameLen] = 16;
  bytes[kGroupAttrFlag] = 1;
  bytes[kScheduleCapacity] = 100;
  bytes[kScheduleTextLen] = 60;
  bytes[kHolidayCapacity] = 50;
  bytes[kHolidayNameLen] = 20;
}

int PhoneSpec::ListCount(int list) const { return list >= 0 && list < 3 ? bytes[kListCount[list]] : 0; }

std::string PhoneSpec::ListTitle(int list) const { return list >= 0 && list < 3 ? Text(kListTitle[list], 17) : ""; }

std::string PhoneSpec::ListName(int list, int index) const {
  if (list < 0 || list >= 3 || index < 0 || index >= kMaxNames) return {};
  return Text(kListNames[list] + 17 * size_t(index), 17);
}

void ParsePhoneSpecWire(const uint8_t* data, size_t len, PhoneSpec& spec) {
  spec.Clear();
  WireReader r(data, len);
  CopyText(r, spec.bytes + PhoneSpec::kNumber, 11);
  CopyText(r, spec.bytes + PhoneSpec::kModel, 16);
  CopyText(r, spec.bytes + PhoneSpec::kIdent3, 16);
  spec.SetU16(PhoneSpec::kMaxBook, r.BE16());
  // The 13 bytes fill offsets 48..60 as received, so list 1's count arrives inside them, while
  // lists 2 and 3 each get a count byte just before their names.
  r.Copy(spec.bytes + 48, 13);  // limits, the last byte is the first list's count
  uint8_t n1 = spec.bytes[PhoneSpec::kList1Count];
  ReadNameList(r, spec, 0, n1);
  ReadNameList(r, spec, 1, r.Byte());
  ReadNameList(r, spec, 2, r.Byte());
  r.Copy(spec.bytes + PhoneSpec::kSmsTextLen, 4);
  // These and the later numbers arrive big-endian and are stored little-endian; for example, 00 00
  // 01 2C becomes 2C 01 00 00 (300).
  for (size_t i = 0; i < 4; ++i) PutLE32(spec.bytes + PhoneSpec::kValue1 + 4 * i, r.BE32());
  r.Copy(spec.bytes + PhoneSpec::kBytes2, 2);
  spec.SetU16(PhoneSpec::kAnimDataLen, r.BE16());
  PutLE32(spec.bytes + PhoneSpec::kValue5, r.BE32());
  spec.bytes[PhoneSpec::kByte5] = r.Byte();
  PutLE32(spec.bytes + PhoneSpec::kValue6, r.BE32());
  // The last eight bytes fill 5252..5259, covering kMemoLen and the schedule and holiday sizes.
  r.Copy(spec.bytes + PhoneSpec::kTail8, 8);
}

}  // namespace tw
