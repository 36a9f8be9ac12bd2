/*
 * Holds the PC phonebook: a description header, a group table and an entry table, each kept as
 * fixed raw records. Load reads the user's ".pb3" file. LoadBytes then parses a header, a
 * little-endian 32-bit group count with that many GroupRecords into slots 1 onward, and an entry
 * count with BookEntries into slots 1 onward. Every count is checked against the table and the
 * bytes left, and damage is shown to the user. SaveBytes writes the same layout back. Sorting, the
 * handset item counts, number lookup and the list's cell texts all walk the table up to WalkEnd.
 */
#include "phonebook/PhoneBook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/Bytes.h"
#include "base/FileIo.h"
#include "base/Home.h"
#include "base/Trace.h"
#include "phonebook/FormatNumber.h"

namespace tw {
namespace {

constexpr const char* kTitle = "전화번호부 편집";
constexpr size_t kHeader = PhoneSpec::kSize;

const char* const kColumnTitles[kColumnCount] = {"이름",     "",         "그룹",     "전화번호1", "전화번호2", "전화번호3",
                                                 "전화번호4", "전화번호5", "기념일 1", "기념일 2",  "E-MAIL1",   "E-MAIL2",
                                                 "집주소",   "회사주소", "메모",     "URL"};

// Converts a fixed-size CP949 field to UTF-8 text. The template form passes the array's own size.
std::string Utf8(const char* field, size_t size) { return Cp949ToUtf8(FieldText(field, size)); }
template <size_t N>
std::string Utf8(const char (&field)[N]) {
  return Utf8(field, N);
}

// Every text field ends inside its field, whatever the file said.
void TerminateTexts(BookEntry& e) {
  e.name[sizeof e.name - 1] = 0;
  e.memo[sizeof e.memo - 1] = 0;
  e.memo2[sizeof e.memo2 - 1] = 0;
  for (AnnivItem& a : e.anniv) a.name[sizeof a.name - 1] = 0;
  e.homeAddress[sizeof e.homeAddress - 1] = 0;
  e.officeAddress[sizeof e.officeAddress - 1] = 0;
  e.url[sizeof e.url - 1] = 0;
  // Mail texts are cut at their 34th byte, the width the sort and the columns read.
  for (int j = 0; j < 3; ++j) e.MailText(j)[33] = 0;
  for (NumberSlot& s : e.numbers.slot) s.digits[sizeof s.digits - 1] = 0;
}

void TerminateTexts(GroupRecord& g) {
  g.name[sizeof g.name - 1] = 0;
  g.bellFile[sizeof g.bellFile - 1] = 0;
}

enum SlotClass { kOther, kNew, kRemoved, kKept };

// Slots are classed as follows: no handset index but a kind and text is new; an index with no kind
// and no text is removed; an index, kind and text is kept. Every other mix is other, and is not
// counted.
SlotClass Classify(int16_t index, bool present, bool kindSet) {
  if (index == 0 && kindSet && present) return kNew;
  if (index > 0 && !kindSet && !present) return kRemoved;
  if (index > 0 && kindSet && present) return kKept;
  return kOther;
}

// Reverses the contents of the slots classed new, in their own positions.
template <typename Slot>
void ReverseNew(Slot* slots, const SlotClass* cls, int n) {
  // Callers pass at most five slots. For example, classes new, kept, new, new, other give
  // positions 0, 2 and 3; slots 0 and 3 swap and slot 2 stays.
  int pos[5], k = 0;
  for (int i = 0; i < n; ++i)
    if (cls[i] == kNew) pos[k++] = i;
  for (int a = 0, b = k - 1; a < b; ++a, --b) std::swap(slots[pos[a]], slots[pos[b]]);
}

std::string StripMobilePrefix(const std::string& d) {
  // Only one leading prefix is dropped, so "0111234567" and "1234567" compare equal in
  // FindNameByNumber.
  for (const char* p : {"011", "016", "017", "018", "019"})
    if (d.compare(0, 3, p) == 0) return d.substr(3);
  return d;
}

}  // namespace

// Only ASCII letters are folded. Bytes compare unsigned, so two-byte CP949 text sorts after ASCII.
// When one string is a prefix of the other, the shorter sorts first.
int CompareNoCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

const char* ColumnTitle(int column) { return column >= 0 && column < kColumnCount ? kColumnTitles[column] : ""; }

CPhoneBook::CPhoneBook() {
  spec.SetDefaults();
  Clear();
}

void CPhoneBook::Clear() {
  for (BookEntry& e : book) e.Clear();
  for (GroupRecord& g : groups) g.Clear();
  std::memset(speedDials, 0, sizeof speedDials);
  // Clear leaves groupCount at 20; LoadBytes replaces it with the number of groups it read.
  groupCount = 20;
  count = 0;
  highWater = 0;
}

std::string CPhoneBook::PathFor(const std::string& user) { return DataDir() + "/" + user + ".pb3"; }

bool CPhoneBook::Load(const std::string& path, IUserInterface& ui) {
  std::vector<uint8_t> bytes;
  // A missing file is not an error: the user starts with an empty book holding only the unassigned
  // group, with its name set.
  if (!FileExists(path)) {
    Clear();
    GroupRecord& g = groups[kUnassignedGroupId];
    g.id = kUnassignedGroupId;
    SetField(g.name, Utf8ToCp949(kUnassignedGroupName));
    Trace("[MAN] No phonebook file, a new user starts empty.");
    return true;
  }
  // Files above 64 MiB or unreadable ones leave an empty book and return false.
  if (!ReadWholeFile(path, bytes, size_t(64) << 20)) {
    Clear();
    return false;
  }
  LoadBytes(bytes.data(), bytes.size(), ui);
  return true;
}

void CPhoneBook::LoadBytes(const uint8_t* data, size_t size, IUserInterface& ui) {
  Clear();
  size_t pos = 0;
  auto left = [&] { return size - pos; };
  bool damaged = false;

  // The data needs the header plus four bytes for the group count. Empty data reads as an empty
  // book with no damage box.
  if (left() < kHeader + 4) {
    // Too short even for the header: keep the description, read no groups or entries.
    damaged = size > 0;
  } else {
    std::memcpy(spec.bytes, data, kHeader);
    pos = kHeader;
    int32_t g = static_cast<int32_t>(GetLE32(data + pos));
    pos += 4;
    // A negative count reads as zero. The rest is capped at kGroupSlots - 1, because groups go in
    // from slot 1, and at the whole records left. For example, a count of 5 with only 3 records in
    // the data reads 3 and shows the box.
    if (g < 0) g = 0;
    int32_t fits = std::min<int32_t>(g, kGroupSlots - 1);
    size_t available = left() / sizeof(GroupRecord);
    if (size_t(fits) > available) fits = static_cast<int32_t>(available);
    if (fits < g) {
      // More groups than the table holds (or than the file carries): a damaged file.
      char msg[160];
      std::snprintf(msg, sizeof msg, "전화부 파일의 그룹 정보가 손상되어 그룹을 %d 개만 읽습니다.", fits);
      ui.MessageBox(msg, kTitle, BoxIcon::Exclamation);
      Trace("[MAN] Group count %d in file, %d read", g, fits);
    }
    for (int i = 0; i < fits; ++i) {
      std::memcpy(&groups[1 + i], data + pos + size_t(i) * sizeof(GroupRecord), sizeof(GroupRecord));
      TerminateTexts(groups[1 + i]);
    }
    groupCount = fits;
    // The entries follow all the groups the file claims.
    uint64_t entriesAt = uint64_t(kHeader) + 4 + uint64_t(g) * sizeof(GroupRecord);
    if (entriesAt + 4 > size) {
      damaged = g > 0;
      pos = size;
    } else {
      pos = size_t(entriesAt);
    }
    if (left() >= 4) {
      int32_t n = static_cast<int32_t>(GetLE32(data + pos));
      pos += 4;
      if (n < 0) {
        Trace("[MAN] Oddly happen in saved book #, so fix up as 0.");
        n = 0;
      }
      // highWater is the claimed entry count capped at kMaxBookEntries.
      highWater = std::min(n, kMaxBookEntries);
      if (n > kMaxBookEntries) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "전화부 목록의 크기(%d 개)를 %d 개만 읽습니다.", n, kMaxBookEntries);
        ui.MessageBox(msg, kTitle, BoxIcon::Information);
        Trace("[MAN] Cut out book # to be (%d)", kMaxBookEntries);
        n = kMaxBookEntries;
      }
      int32_t got = 0;
      // Entries are read only while a whole record remains. A shortfall against the claimed count
      // marks the file damaged, and count becomes the number actually read.
      for (int32_t i = 0; i < n && left() >= sizeof(BookEntry); ++i) {
        BookEntry& e = book[1 + i];
        std::memcpy(&e, data + pos, sizeof e);
        pos += sizeof e;
        TerminateTexts(e);
        // The number and mail blocks get the entry's handset index before they are normalised.
        e.numbers.handsetIndex = static_cast<int16_t>(e.handsetIndex);
        e.mail.handsetIndex = static_cast<int16_t>(e.handsetIndex);
        NormaliseNumbers(e.numbers);
        NormaliseMail(e);
        ++got;
      }
      if (got < n) damaged = true;
      count = got;
    }
  }
  if (damaged) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "전화부 파일이 손상되어 %d 개만 읽었습니다.", count);
    ui.MessageBox(msg, kTitle, BoxIcon::Exclamation);
  }
  Trace("[MAN] Saved file information.");
  Trace("[MAN] Phone number : %s", spec.Number().c_str());
  Trace("[MAN] Phone model : %s", spec.Model().c_str());
  Trace("[MAN] Max book count : %d", spec.MaxBookCount());
  Trace("[MAN] Max group count : %d", spec.U8(PhoneSpec::kMaxGroup));
  Trace("[MAN] Max SMS-MO count : %d", spec.U8(PhoneSpec::kMaxSmsMo));
  Trace("[MAN] Max SMS-MT count : %d", spec.U8(PhoneSpec::kMaxSmsMt));
  Trace("[MAN] Saved group count : %d", groupCount);
  Trace("[MAN] Saved book count : %d", count);
}

std::vector<uint8_t> CPhoneBook::SaveBytes() const {
  std::vector<uint8_t> out;
  // Group slot 0 is never written. Groups 1..g follow the count, with g clamped to the table.
  int32_t g = std::clamp<int32_t>(groupCount, 0, kGroupSlots - 1);
  out.reserve(kHeader + 8 + size_t(g) * sizeof(GroupRecord) + size_t(std::max(count, 0)) * sizeof(BookEntry));
  out.insert(out.end(), spec.bytes, spec.bytes + kHeader);
  uint8_t n4[4];
  PutLE32(n4, static_cast<uint32_t>(g));
  out.insert(out.end(), n4, n4 + 4);
  for (int i = 1; i <= g; ++i) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&groups[i]);
    out.insert(out.end(), p, p + sizeof(GroupRecord));
  }
  // A zero placeholder for the entry count is patched once the entries are written.
  size_t countAt = out.size();
  out.insert(out.end(), 4, 0);
  uint32_t written = 0;
  for (const BookEntry& e : book) {
    // Every table slot is visited. Slots marked removed and nameless slots are left out, which
    // also packs the entries.
    if (e.handsetIndex == kRemovedEntry || !e.HasName()) continue;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&e);
    out.insert(out.end(), p, p + sizeof(BookEntry));
    ++written;
  }
  // The count is that of the entries written, so the file always reads back whole.
  PutLE32(out.data() + countAt, written);
  return out;
}

bool CPhoneBook::Save(const std::string& path, IUserInterface& ui) const {
  MakeParentFolder(path);
  std::vector<uint8_t> bytes = SaveBytes();
  // A failed write shows a box and returns false, leaving the book in memory unchanged.
  if (!SaveFileAtomically(path, bytes)) {
    ui.MessageBox("파일을 열 수 없습니다", kTitle, BoxIcon::Stop);
    return false;
  }
  return true;
}

void CPhoneBook::Sort(int column, bool descending) {
  Trace("[MAN] Sorting book items..");
  // The status column, -1 and any other column out of range leave the slots as they are.
  if (column == kColStatus || column < 0 || column >= kColumnCount) return;
  std::vector<BookEntry> entries;
  for (const BookEntry& e : book)
    if (e.HasName()) entries.push_back(e);
  auto key = [&](const BookEntry& e) -> std::string {
    switch (column) {
      case kColName: return FieldText(e.name, sizeof e.name);
      // A group id past the table sorts as an empty name.
      case kColGroup: return e.group1 < kGroupSlots ? FieldText(groups[e.group1].name, 17) : std::string();
      case kColAnniv1: return FieldText(e.anniv[0].name, 17);
      case kColAnniv2: return FieldText(e.anniv[1].name, 17);
      case kColEmail1: return FieldText(e.MailText(0), 34);
      case kColEmail2: return FieldText(e.MailText(1), 34);
      case kColHome: return FieldText(e.homeAddress, sizeof e.homeAddress);
      case kColOffice: return FieldText(e.officeAddress, sizeof e.officeAddress);
      case kColMemo: return FieldText(e.memo, sizeof e.memo);
      case kColUrl: return FieldText(e.url, sizeof e.url);
      // Only the number columns reach here: kColNumber1 onward map to number slots 0 onward.
      default: return FieldText(e.numbers.slot[column - kColNumber1].digits, 33);
    }
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const BookEntry& a, const BookEntry& b) {
    int c = CompareNoCase(key(a), key(b));
    // Equal keys fall back to the name, and the stable sort keeps the old order of entries whose
    // name and key both tie.
    if (c == 0) c = CompareNoCase(FieldText(a.name, 17), FieldText(b.name, 17));
    return descending ? c > 0 : c < 0;
  });
  // Entries fill slots 1..n in order, so every walk over the table sees them all.
  for (BookEntry& e : book) e.Clear();
  for (size_t i = 0; i < entries.size() && i < size_t(kMaxBookEntries); ++i) book[1 + i] = entries[i];
  count = static_cast<int32_t>(std::min(entries.size(), size_t(kMaxBookEntries)));
  // highWater only grows here.
  if (highWater < count) highWater = count;
}

int CPhoneBook::WalkEnd() const {
  // The walk normally ends at the handset's maximum count. A named slot above it extends the walk
  // to the highest such slot. For example, with a maximum of 200 and the last name in slot 250,
  // the walk ends at 250.
  int end = spec.MaxBookCount();
  for (int i = kMaxBookEntries; i > end; --i) {
    if (book[i].HasName()) {
      end = i;
      break;
    }
  }
  return std::clamp(end, 0, kMaxBookEntries);
}

int CPhoneBook::FirstFreeSlot() const {
  // Gives -1 when every slot up to the walk end is named.
  int end = std::max(WalkEnd(), static_cast<int>(spec.MaxBookCount()));
  for (int i = 1; i <= end && i <= kMaxBookEntries; ++i)
    if (!book[i].HasName()) return i;
  return -1;
}

int CPhoneBook::HandsetNumberCount() const {
  // Each count takes only entries that are on the handset (a nonzero index) and named, and only
  // items that carry a handset index plus a kind and digits, a kind, or text.
  int n = 0;
  for (int i = 1, end = WalkEnd(); i <= end; ++i) {
    const BookEntry& e = book[i];
    if (e.handsetIndex == 0 || !e.HasName()) continue;
    for (const NumberSlot& s : e.numbers.slot)
      if (s.handsetIndex > 0 && s.kind > 0 && s.digits[0]) ++n;
  }
  return n;
}

int CPhoneBook::HandsetAnnivCount() const {
  int n = 0;
  for (int i = 1, end = WalkEnd(); i <= end; ++i) {
    const BookEntry& e = book[i];
    if (e.handsetIndex == 0 || !e.HasName()) continue;
    for (const AnnivItem& a : e.anniv)
      if (a.handsetIndex > 0 && a.kind > 0) ++n;
  }
  return n;
}

int CPhoneBook::HandsetEmailCount() const {
  int n = 0;
  for (int i = 1, end = WalkEnd(); i <= end; ++i) {
    const BookEntry& e = book[i];
    if (e.handsetIndex == 0 || !e.HasName()) continue;
    for (int j = 0; j < 3; ++j)
      if (e.MailIndex(j) > 0 && e.MailText(j)[0]) ++n;
  }
  return n;
}

std::string CPhoneBook::FindNameByNumber(const std::string& digits) const {
  // An empty number gives an empty string. Otherwise the first named entry with a matching number
  // after prefix stripping wins, and with no match the number comes back formatted.
  if (digits.empty()) return {};
  std::string want = StripMobilePrefix(digits);
  for (int i = 1, end = WalkEnd(); i <= end; ++i) {
    const BookEntry& e = book[i];
    if (!e.HasName()) continue;
    for (const NumberSlot& s : e.numbers.slot) {
      std::string have = FieldText(s.digits, sizeof s.digits);
      if (!have.empty() && StripMobilePrefix(have) == want) return Utf8(e.name);
    }
  }
  return FormatNumber(digits);
}

std::string CPhoneBook::GroupName(uint8_t id) const { return id < kGroupSlots ? Utf8(groups[id].name) : std::string(); }

std::string CPhoneBook::ColumnText(const BookEntry& e, int column) const {
  switch (column) {
    case kColName: return Utf8(e.name);
    case kColStatus: return StatusMark(e.handsetIndex);
    case kColGroup: return GroupName(e.group1);
    case kColAnniv1: return FormatAnniversary(e.anniv[0]);
    case kColAnniv2: return FormatAnniversary(e.anniv[1]);
    case kColEmail1: return Utf8(e.MailText(0), 34);
    case kColEmail2: return Utf8(e.MailText(1), 34);
    case kColHome: return Utf8(e.homeAddress);
    case kColOffice: return Utf8(e.officeAddress);
    case kColMemo: return Utf8(e.memo);
    case kColUrl: return Utf8(e.url);
    default:
      // Columns past the five number columns give an empty cell.
      if (column >= kColNumber1 && column < kColNumber1 + 5) return NumberCell(e.numbers.slot[column - kColNumber1]);
      return {};
  }
}

// The block's count is the number of slots classed new, removed or kept. The new ones are reversed
// in place.
void NormaliseNumbers(NumberBlock& block) {
  SlotClass cls[5];
  int counted = 0;
  for (int i = 0; i < 5; ++i) {
    const NumberSlot& s = block.slot[i];
    cls[i] = Classify(s.handsetIndex, s.digits[0] != 0, s.kind > 0);
    if (cls[i] != kOther) ++counted;
  }
  ReverseNew(block.slot, cls, 5);
  block.count = static_cast<uint8_t>(counted);
}

void NormaliseMail(BookEntry& e) {
  SlotClass cls[2];
  int counted = 0;
  for (int i = 0; i < 2; ++i) {
    // Mail has no kind, so every item is treated as having one.
    cls[i] = Classify(e.mail.email[i].handsetIndex, e.mail.email[i].text[0] != 0, true);
    // Without a kind, an item is removed when it has an index and no text.
    if (e.mail.email[i].handsetIndex > 0 && e.mail.email[i].text[0] == 0) cls[i] = kRemoved;
    if (cls[i] != kOther) ++counted;
  }
  ReverseNew(e.mail.email, cls, 2);
  e.mail.count = static_cast<uint8_t>(counted);
}

// Only new and kept numbers count toward an upload; removed ones do not.
int UploadCountNumbers(const NumberBlock& block) {
  int n = 0;
  for (const NumberSlot& s : block.slot) {
    SlotClass c = Classify(s.handsetIndex, s.digits[0] != 0, s.kind > 0);
    if (c == kNew || c == kKept) ++n;
  }
  return n;
}

int UploadCountMail(const BookEntry& e) {
  int n = 0;
  for (int i = 0; i < 2; ++i)
    if (e.mail.email[i].text[0] != 0) ++n;  // new (no index) or kept (an index)
  return n;
}

void CountForUpload(BookEntry& e) {
  e.numbers.count = static_cast<uint8_t>(UploadCountNumbers(e.numbers));
  e.mail.count = static_cast<uint8_t>(UploadCountMail(e));
}

std::string FormatAnniversary(const AnnivItem& a) {
  const char* label = nullptr;
  std::string name;
  switch (a.kind) {
    case kAnnivNone: return {};
    case kAnnivBirthday: label = "생일"; break;
    case kAnnivWedding: label = "결혼"; break;
    case kAnnivFirstMeeting: label = "첫만남"; break;
    default: name = Utf8(a.name); label = name.c_str(); break;
  }
  char buf[128];
  // Shown as the label followed by year/month/day and a lunar or solar mark.
  std::snprintf(buf, sizeof buf, "%s %d/%d/%d (%s)", label, a.year, a.month, a.day, a.lunar ? "음" : "양");
  return buf;
}

std::string NumberCell(const NumberSlot& s) {
  static const char* const kLetters[] = {" ", "M", "H", "O", "P", "F"};
  // Kinds 1 to 5 get a letter and any other kind a blank. A text of two characters or fewer means
  // there were no digits, so the cell is empty.
  const char* letter = s.kind <= 5 && s.kind > 0 ? kLetters[s.kind] : " ";
  std::string text = std::string(letter) + ")" + FormatNumber(FieldText(s.digits, sizeof s.digits));
  return text.size() <= 2 ? std::string() : text;
}

const char* StatusMark(uint16_t handsetIndex) {
  // An entry not on the handset shows nothing. Changed-offline and removed entries get their own
  // letters, and any other index shows the dot.
  if (handsetIndex == kNotOnHandset) return "";
  if (handsetIndex == kChangedOffline) return "X";
  if (handsetIndex == kRemovedEntry) return "D";
  return "●";
}

const char* NumberKindLabel(uint8_t kind) {
  switch (kind) {
    case kNumMobile: return "(휴대폰)";
    case kNumHome: return "(집)";
    case kNumOffice: return "(회사)";
    case kNumPager: return "(호출기)";
    default: return "";
  }
}

}  // namespace tw
