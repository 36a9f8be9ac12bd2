/*
 * Builds and parses the handset's phonebook records, using field widths read from the PhoneSpec on
 * every call. Each single command writes its request into the link's data buffer. It then calls
 * RunCommand with a predicate that decides whether a response is acceptable, and reads the
 * response buffer only when the result is kResultOk. The composite operations chain these
 * commands, passing the person's handset index on to the number and e-mail records.
 */
#include "protocol/BookCommands.h"

#include <cstring>

#include "base/Bytes.h"
#include "base/Trace.h"

namespace tw {
namespace {

// Received text of a field of `width` bytes into a record field of `size`
// bytes: cut so the terminating zero fits, trailing blanks removed.
void TakeText(const uint8_t* src, size_t width, char* field, size_t size) {
  SetField(field, size, GetText(src, width));
}

// Always advances p by the full field width, whatever the length of the text.
void PutField(uint8_t*& p, size_t width, const char* text) { PutText(p, width, text), p += width; }

}  // namespace

// The braced values follow the member order of BookWidths. Any nonzero group attribute flag
// enables the extra attribute byte.
BookWidths BookWidths::From(const PhoneSpec& s) {
  return {s.U8(PhoneSpec::kNameLen),   s.U8(PhoneSpec::kMemoLen),  s.U8(PhoneSpec::kAnnivNameLen),
          s.U8(PhoneSpec::kNumberLen), s.U8(PhoneSpec::kEmailLen), s.U8(PhoneSpec::kGroupNameLen),
          s.U8(PhoneSpec::kGroupAttrFlag) != 0};
}

// ---- encoders and decoders ----

size_t CBookCommands::EncodePerson(const BookEntry& e, uint8_t* out) const {
  BookWidths w = Widths();
  uint8_t* p = out;
  // Bytes 0..4 hold the big-endian index, the group count and two group ids. The name, memo,
  // anniversary count and anniversary items follow, matching PersonRecord: with name 16, memo 32
  // and anniv 16, 5 + 16 + 32 + 1 + 3 * 24 = 126 bytes.
  PutBE16(p, e.handsetIndex);
  p[2] = e.groupCount;
  p[3] = e.group1;
  p[4] = e.group2;
  p += 5;
  PutField(p, w.name, e.name);
  PutField(p, w.memo, e.memo);
  *p++ = e.annivCount;
  // Every slot of e.anniv is written, whatever annivCount says. Each item is 3 + anniv + 5 bytes.
  for (const AnnivItem& a : e.anniv) {
    PutBE16(p, static_cast<uint16_t>(a.handsetIndex));
    p[2] = a.kind;
    p += 3;
    PutField(p, w.anniv, a.name);
    p[0] = a.month;
    p[1] = a.day;
    p[2] = a.lunar;
    // The year sits at offsets 3..4, after month, day and the lunar flag.
    PutBE16(p + 3, static_cast<uint16_t>(a.year));
    p += 5;
  }
  return size_t(p - out);
}

bool CBookCommands::DecodePerson(const uint8_t* d, size_t len, BookEntry& e) const {
  BookWidths w = Widths();
  // Only a minimum length is checked, so longer responses decode normally.
  if (len < w.PersonRecord()) return false;
  e.handsetIndex = GetBE16(d);
  e.groupCount = d[2];
  e.group1 = d[3];
  e.group2 = d[4];
  const uint8_t* p = d + 5;
  TakeText(p, w.name, e.name, sizeof e.name);
  p += w.name;
  TakeText(p, w.memo, e.memo, sizeof e.memo);
  p += w.memo;
  e.annivCount = *p++;
  for (AnnivItem& a : e.anniv) {
    a.handsetIndex = static_cast<int16_t>(GetBE16(p));
    a.kind = p[2];
    p += 3;
    TakeText(p, w.anniv, a.name, sizeof a.name);
    p += w.anniv;
    a.month = p[0];
    a.day = p[1];
    a.lunar = p[2];
    a.year = static_cast<int16_t>(GetBE16(p + 3));
    p += 5;
  }
  return true;
}

size_t CBookCommands::EncodeNumbers(const BookEntry& e, uint8_t* out) const {
  BookWidths w = Widths();
  uint8_t* p = out;
  PutBE16(p, static_cast<uint16_t>(e.numbers.handsetIndex));
  p[2] = e.numbers.count;
  p += 3;
  for (const NumberSlot& s : e.numbers.slot) {
    PutBE16(p, static_cast<uint16_t>(s.handsetIndex));
    // The digits, bounded by their buffer, fill a w.number-byte field, and the kind byte follows
    // it. With number 32, NumberRecord is 3 + 5 * 35 = 178 bytes.
    PutNumber(p + 2, w.number, FieldText(s.digits, sizeof s.digits));
    p[2 + w.number] = s.kind;
    p += 3 + w.number;
  }
  return size_t(p - out);
}

bool CBookCommands::DecodeNumbers(const uint8_t* d, size_t len, BookEntry& e) const {
  BookWidths w = Widths();
  if (len < w.NumberRecord()) return false;
  e.numbers.handsetIndex = static_cast<int16_t>(GetBE16(d));
  e.numbers.count = d[2];
  const uint8_t* p = d + 3;
  for (NumberSlot& s : e.numbers.slot) {
    s.handsetIndex = static_cast<int16_t>(GetBE16(p));
    // A number longer than the 32 digits the record holds keeps its first 32.
    TakeText(p + 2, w.number, s.digits, sizeof s.digits);
    s.kind = p[2 + w.number];
    p += 3 + w.number;
  }
  return true;
}

size_t CBookCommands::EncodeEmails(const BookEntry& e, uint8_t* out) const {
  BookWidths w = Widths();
  uint8_t* p = out;
  PutBE16(p, static_cast<uint16_t>(e.mail.handsetIndex));
  p[2] = e.mail.count;
  p += 3;
  // Exactly three mail slots are written, each a big-endian index followed by w.email bytes of
  // text taken from a 34-byte buffer.
  for (int j = 0; j < 3; ++j) {
    PutBE16(p, static_cast<uint16_t>(e.MailIndex(j)));
    PutText(p + 2, w.email, FieldText(e.MailText(j), 34));
    p += 2 + w.email;
  }
  return size_t(p - out);
}

bool CBookCommands::DecodeEmails(const uint8_t* d, size_t len, BookEntry& e) const {
  BookWidths w = Widths();
  if (len < w.EmailRecord()) return false;
  e.mail.handsetIndex = static_cast<int16_t>(GetBE16(d));
  e.mail.count = d[2];
  const uint8_t* p = d + 3;
  for (int j = 0; j < 3; ++j) {
    e.MailIndex(j) = static_cast<int16_t>(GetBE16(p));
    TakeText(p + 2, w.email, e.MailText(j), 34);
    p += 2 + w.email;
  }
  return true;
}

size_t CBookCommands::EncodeGroup(const GroupRecord& g, uint8_t* out) const {
  BookWidths w = Widths();
  uint8_t* p = out;
  *p++ = g.id;
  PutField(p, w.group, g.name);
  // The attribute byte exists only when the handset description enables it, and it shifts the bell
  // word by one.
  if (w.groupAttribute) *p++ = g.attribute;
  PutBE16(p, static_cast<uint16_t>(g.bell));
  p += 2;
  // A bell of -1 means a bell file name follows in a fixed 20-byte field.
  if (g.bell == -1) PutField(p, 20, g.bellFile);
  return size_t(p - out);
}

bool CBookCommands::DecodeGroup(const uint8_t* d, size_t len, GroupRecord& g) const {
  BookWidths w = Widths();
  // The 20-byte bell name can only be checked for after the bell word is read.
  size_t need = 1 + w.group + (w.groupAttribute ? 1 : 0) + 2;
  if (len < need) return false;
  // Cleared first, so fields the record lacks, such as the attribute or the bell name, keep their
  // defaults.
  g.Clear();
  const uint8_t* p = d;
  g.id = *p++;
  TakeText(p, w.group, g.name, sizeof g.name);
  p += w.group;
  if (w.groupAttribute) g.attribute = *p++;
  g.bell = static_cast<int16_t>(GetBE16(p));
  p += 2;
  if (g.bell == -1) {
    if (len < need + 20) return false;
    TakeText(p, 20, g.bellFile, sizeof g.bellFile);
  }
  return true;
}

// ---- single commands ----

int CBookCommands::GetBook(uint16_t index, BookEntry& entry) {
  // The predicate rejects a short response and a response for another index, so only a complete
  // answer for this person is decoded.
  PutBE16(m_link.Data(), index);
  size_t need = Widths().PersonRecord();
  int r = m_link.RunCommand(TW_GET_BOOK, 2, [&](const CCommandLink& l) {
    return l.ResponseLength() >= need && GetBE16(l.ResponseData()) == index;
  });
  if (r == kResultOk) DecodePerson(m_link.ResponseData(), m_link.ResponseLength(), entry);
  return r;
}

int CBookCommands::SetBook(BookEntry& entry) {
  // Creating a person: when an answer is lost, the attempt may still have
  // created it. Before trying again, look for a person that appeared since and
  // carries this name and group, and take it instead of making a second copy.
  const bool creating = entry.handsetIndex == 0;
  // Before a create, the used slots are noted. If that read fails, no recover hook is set.
  bool before[kBookSlots] = {};
  bool haveBefore = false;
  if (creating) {
    int n = 0;
    haveBefore = ReadUsedBooks(n, before) == kResultOk;
  }
  uint16_t adopted = 0;
  int16_t adoptedAnniv[3] = {0, 0, 0};
  CCommandLink::Hooks hooks;
  // build encodes the request into the link buffer. The recovery path's ReadUsedBooks and GetBook
  // write that same buffer.
  hooks.build = [&] { return EncodePerson(entry, m_link.Data()); };
  if (creating && haveBefore) {
    // Compares the used slots with the earlier snapshot. Each new slot is read and matched on name
    // and first group. On the first match the hook records the index and the anniversary indexes
    // and reports kResultOk. Otherwise it reports kResultNoAnswer.
    hooks.recover = [&]() -> int {
      bool now[kBookSlots];
      int n = 0;
      if (ReadUsedBooks(n, now) != kResultOk) return kResultNoAnswer;
      for (int i = 1; i <= kMaxBookEntries; ++i) {
        if (!now[i] || before[i]) continue;
        BookEntry found{};
        if (GetBook(static_cast<uint16_t>(i), found) != kResultOk) continue;
        if (std::strcmp(found.name, entry.name) == 0 && found.group1 == entry.group1) {
          Trace("[COM] the lost create took effect as person %d", i);
          adopted = static_cast<uint16_t>(i);
          for (int k = 0; k < 3; ++k) adoptedAnniv[k] = found.anniv[k].handsetIndex;
          return kResultOk;
        }
      }
      return kResultNoAnswer;
    };
  }
  // A success response carries the new person index at bytes 2..3 and three anniversary indexes at
  // bytes 4..9.
  int r = m_link.RunCommand(TW_SET_BOOK, hooks, [](const CCommandLink& l) { return l.ResponseLength() >= 10; });
  if (r != kResultOk) return r;
  // After a recovery, the response buffer holds GetBook's answer, not SetBook's, so the indexes
  // come from the person that was found.
  if (adopted) {
    entry.handsetIndex = adopted;
    for (int k = 0; k < 3; ++k) entry.anniv[k].handsetIndex = adoptedAnniv[k];
    return r;
  }
  const uint8_t* d = m_link.ResponseData();
  entry.handsetIndex = GetBE16(d + 2);
  for (int k = 0; k < 3; ++k) entry.anniv[k].handsetIndex = static_cast<int16_t>(GetBE16(d + 4 + 2 * k));
  return r;
}

int CBookCommands::DelBook(uint16_t index) {
  PutBE16(m_link.Data(), index);
  return m_link.RunCommand(TW_DEL_BOOK, 2, nullptr, {200, 200});
}

int CBookCommands::GetNum(BookEntry& entry) {
  PutBE16(m_link.Data(), static_cast<uint16_t>(entry.numbers.handsetIndex));
  size_t need = Widths().NumberRecord();
  // Unlike GetBook, only the length of the response is checked.
  int r = m_link.RunCommand(TW_GET_NUM, 2, [&](const CCommandLink& l) { return l.ResponseLength() >= need; });
  if (r == kResultOk) DecodeNumbers(m_link.ResponseData(), m_link.ResponseLength(), entry);
  return r;
}

int CBookCommands::SetNum(BookEntry& entry) {
  size_t n = EncodeNumbers(entry, m_link.Data());
  // Five big-endian number indexes start at offset 2: 2 + 10 = 12 bytes.
  int r = m_link.RunCommand(TW_SET_NUM, n, [](const CCommandLink& l) { return l.ResponseLength() >= 12; });
  if (r != kResultOk) return r;
  const uint8_t* d = m_link.ResponseData();
  for (int k = 0; k < 5; ++k) entry.numbers.slot[k].handsetIndex = static_cast<int16_t>(GetBE16(d + 2 + 2 * k));
  return r;
}

int CBookCommands::GetEmail(BookEntry& entry) {
  uint16_t index = static_cast<uint16_t>(entry.mail.handsetIndex);
  PutBE16(m_link.Data(), index);
  size_t need = Widths().EmailRecord();
  int r = m_link.RunCommand(TW_GET_EMAIL, 2, [&](const CCommandLink& l) {
    return l.ResponseLength() >= need && GetBE16(l.ResponseData()) == index;
  });
  if (r == kResultOk) DecodeEmails(m_link.ResponseData(), m_link.ResponseLength(), entry);
  return r;
}

int CBookCommands::SetEmail(BookEntry& entry) {
  size_t n = EncodeEmails(entry, m_link.Data());
  // Three big-endian mail indexes start at offset 2: 2 + 6 = 8 bytes.
  int r = m_link.RunCommand(TW_SET_EMAIL, n, [](const CCommandLink& l) { return l.ResponseLength() >= 8; });
  if (r != kResultOk) return r;
  const uint8_t* d = m_link.ResponseData();
  for (int k = 0; k < 3; ++k) entry.MailIndex(k) = static_cast<int16_t>(GetBE16(d + 2 + 2 * k));
  return r;
}

int CBookCommands::GetUsedGroups(bool used[256]) {
  std::memset(used, 0, 256 * sizeof(bool));
  int r = m_link.RunCommand(TW_GET_USED_GROUP, 0, [](const CCommandLink& l) { return l.ResponseLength() >= 1; });
  if (r != kResultOk) return r;
  const uint8_t* d = m_link.ResponseData();
  size_t k = d[0];
  // Byte 0 gives the count, and one group id per byte follows. The loop stops at the end of the
  // response, and any id 0..255 fits the array.
  for (size_t i = 0; i < k && 1 + i < m_link.ResponseLength(); ++i) used[d[1 + i]] = true;
  return r;
}

int CBookCommands::GetGroup(uint8_t id, GroupRecord& group) {
  m_link.Data()[0] = id;
  // The predicate decodes into a throwaway record, so only a complete record for the requested id
  // is accepted. It is then decoded again into group.
  int r = m_link.RunCommand(TW_GET_GROUP, 1, [&](const CCommandLink& l) {
    GroupRecord probe;
    return l.ResponseLength() >= 1 && l.ResponseData()[0] == id &&
           DecodeGroup(l.ResponseData(), l.ResponseLength(), probe);
  });
  if (r == kResultOk) DecodeGroup(m_link.ResponseData(), m_link.ResponseLength(), group);
  return r;
}

int CBookCommands::SetGroup(GroupRecord& group) {
  size_t n = EncodeGroup(group, m_link.Data());
  int r = m_link.RunCommand(TW_SET_GROUP2, n, [](const CCommandLink& l) { return l.ResponseLength() >= 4; });
  // Byte 3 of the response is the group id the handset used.
  if (r == kResultOk) group.id = m_link.ResponseData()[3];
  return r;
}

// ---- composite operations ----

int CBookCommands::ReadUsedBooks(int& count, bool flags[kBookSlots]) {
  std::memset(flags, 0, kBookSlots * sizeof(bool));
  count = 0;
  int r = m_link.RunCommand(TW_GET_USED_BOOK, 0, [](const CCommandLink& l) { return l.ResponseLength() >= 2; });
  if (r != kResultOk) return r;
  const uint8_t* d = m_link.ResponseData();
  size_t k = GetBE16(d);
  // For example, a count word of 5 with only 6 bytes after it gives listed = 3, so k = 3.
  size_t listed = (m_link.ResponseLength() - 2) / 2;
  if (k > listed) k = listed;  // never read past the response
  for (size_t i = 0; i < k; ++i) {
    uint16_t index = GetBE16(d + 2 + 2 * i);
    // Flags are indexed by person index. Indexes outside 1..kMaxBookEntries are skipped but still
    // counted in count.
    if (index >= 1 && index <= kMaxBookEntries) flags[index] = true;
  }
  count = static_cast<int>(k);
  return r;
}

int CBookCommands::ReadWholeBook(BookEntry& entry, uint16_t index) {
  // These three fields are saved and restored around Clear, since none of the reads below fills
  // them.
  char home[33], office[33], url[34];
  std::memcpy(home, entry.homeAddress, sizeof home);
  std::memcpy(office, entry.officeAddress, sizeof office);
  std::memcpy(url, entry.url, sizeof url);
  entry.Clear();
  std::memcpy(entry.homeAddress, home, sizeof home);
  std::memcpy(entry.officeAddress, office, sizeof office);
  std::memcpy(entry.url, url, sizeof url);

  int r = GetBook(index, entry);
  if (r != kResultOk) return r;
  // The number and e-mail records are keyed by the person's handset index.
  entry.numbers.handsetIndex = static_cast<int16_t>(entry.handsetIndex);
  r = GetNum(entry);
  if (r != kResultOk) return r;
  for (int j = 0; j < 5; ++j) {
    NumberSlot& s = entry.numbers.slot[j];
    // Slots with a zero index, or beyond the count the handset gave, are emptied so stale digits
    // do not remain.
    if (s.handsetIndex == 0 || entry.numbers.count < j + 1) {
      std::memset(s.digits, 0, sizeof s.digits);
      s.handsetIndex = 0;
    }
  }
  entry.mail.handsetIndex = static_cast<int16_t>(entry.handsetIndex);
  GetEmail(entry);  // its result is not tested
  for (int j = 0; j < 3; ++j) {
    if (entry.MailIndex(j) == 0 || entry.mail.count < j + 1) {
      std::memset(entry.MailText(j), 0, 34);
      entry.MailIndex(j) = 0;
    }
  }
  return kResultOk;
}

int CBookCommands::WriteWholeBook(BookEntry& entry, int storedNumbers) {
  // This is checked before anything is sent. At the limit the user is told, and 0 is returned
  // without contacting the handset.
  if (storedNumbers >= kMaxBookEntries) {
    m_ui.MessageBox("폰에 저장할 수 있는 최대 전화번호 갯수를 초과하였습니다.\r\nTelvanaworks의 전화번호를 삭제해 주십시요.",
                    "전화번호부 편집", BoxIcon::Stop);
    return 0;
  }
  int r = SetBook(entry);
  if (r != kResultOk) return r;
  // SetBook has just filled in the index of a new person, so the numbers and mail attach to it.
  entry.numbers.handsetIndex = static_cast<int16_t>(entry.handsetIndex);
  r = SetNum(entry);
  if (r != kResultOk) return r;
  entry.mail.handsetIndex = static_cast<int16_t>(entry.handsetIndex);
  return SetEmail(entry);
}

int CBookCommands::ReadAllGroups(GroupRecord groups[kGroupSlots]) {
  bool used[256];
  int r = GetUsedGroups(used);
  if (r != kResultOk) return r;
  int maxGroups = m_spec.U8(PhoneSpec::kMaxGroup);
  // Groups are stored by id from slot 1, and slot 0 is left untouched. Unused ids are marked with
  // id 255 and bell 0.
  if (maxGroups > kGroupSlots - 1) maxGroups = kGroupSlots - 1;  // the table holds slots 1..21
  for (int id = 1; id <= maxGroups; ++id) {
    GroupRecord& g = groups[id];
    if (used[id]) {
      r = GetGroup(static_cast<uint8_t>(id), g);
      if (r != kResultOk) return r;
    } else {
      g.Clear();
      g.id = 255;
      g.bell = 0;
    }
  }
  // If maxGroups is 0, this is still the result of GetUsedGroups.
  return r;
}

int CBookCommands::WriteGroup(GroupRecord& group, uint8_t id) {
  group.id = id;
  return SetGroup(group);
}

int CBookCommands::ReadSpeedDials(int& count, SpeedDialItem items[kSpeedDials]) {
  std::memset(items, 0, kSpeedDials * sizeof(SpeedDialItem));
  count = 0;
  int r = m_link.RunCommand(TW_GET_SPEED_DIAL, 0, [](const CCommandLink& l) { return l.ResponseLength() >= 1; });
  if (r != kResultOk) return r;
  const uint8_t* d = m_link.ResponseData();
  size_t k = d[0];
  // Each item is 3 bytes: the speed-dial number, then a big-endian number index. k is capped by
  // both the response length and the table size.
  size_t listed = (m_link.ResponseLength() - 1) / 3;
  if (k > listed) k = listed;
  if (k > size_t(kSpeedDials)) k = kSpeedDials;
  for (size_t i = 0; i < k; ++i) {
    items[i].number = d[1 + 3 * i];
    items[i].handsetIndex = static_cast<int16_t>(GetBE16(d + 2 + 3 * i));
  }
  count = static_cast<int>(k);
  return r;
}

int CBookCommands::WriteSpeedDials(const SpeedDialItem* items, int count) {
  // The count is clamped to 0..kSpeedDials, and the request is 1 + 3 * count bytes long.
  if (count < 0) count = 0;
  if (count > kSpeedDials) count = kSpeedDials;
  uint8_t* p = m_link.Data();
  p[0] = static_cast<uint8_t>(count);
  for (int i = 0; i < count; ++i) {
    p[1 + 3 * i] = items[i].number;
    PutBE16(p + 2 + 3 * i, static_cast<uint16_t>(items[i].handsetIndex));
  }
  return m_link.RunCommand(TW_SET_SPEED_DIAL, 1 + 3 * size_t(count));
}

int CBookCommands::WriteSpeedDial(uint8_t number, int16_t numberIndex) {
  // One speed dial: the number byte, then a big-endian number index, 3 bytes in all.
  uint8_t* p = m_link.Data();
  p[0] = number;
  PutBE16(p + 1, static_cast<uint16_t>(numberIndex));
  return m_link.RunCommand(TW_SET_SPEED_DIAL2, 3);
}

}  // namespace tw
