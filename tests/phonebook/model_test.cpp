// The phonebook model: records, the .pb3 file, sorting, the list texts and numbers.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>

#include "RecordingUi.h"
#include "base/Bytes.h"
#include "base/Cp949.h"
#include "base/FileIo.h"
#include "phonebook/FormatNumber.h"
#include "phonebook/PhoneBook.h"

namespace tw {
namespace {

// Clears the entry, puts it in group 6 alone, and stores the name in CP949.
BookEntry Person(const char* nameUtf8, uint16_t handsetIndex = 0) {
  BookEntry e;
  e.Clear();
  e.handsetIndex = handsetIndex;
  e.groupCount = 1;
  e.group1 = 6;
  SetField(e.name, Utf8ToCp949(nameUtf8));
  return e;
}

void AddNumber(BookEntry& e, int slot, const char* digits, uint8_t kind, int16_t index) {
  SetField(e.numbers.slot[slot].digits, digits);
  e.numbers.slot[slot].kind = kind;
  e.numbers.slot[slot].handsetIndex = index;
}

// A full entry whose blocks are already in normal order.
BookEntry FullEntry() {
  // The anniversaries, mail items and numbers each get handset indices of their own (31–32, 41–43,
  // 51–53). The mail and number blocks carry the person's index 12.
  BookEntry e = Person("홍길동", 12);
  e.groupCount = 2;
  e.group1 = 1;
  e.group2 = 2;
  SetField(e.memo, Utf8ToCp949("점심 약속"));
  SetField(e.memo2, "pc memo");
  e.annivCount = 2;
  e.anniv[0] = {31, kAnnivBirthday, {}, 7, 14, 0, 0, 1975};
  e.anniv[1] = {32, kAnnivNamed, {}, 3, 1, 1, 0, 2002};
  SetField(e.anniv[1].name, Utf8ToCp949("첫월급"));
  SetField(e.homeAddress, Utf8ToCp949("서울시 강남구"));
  SetField(e.officeAddress, "office");
  SetField(e.url, "http://example.co.kr");
  e.mail.handsetIndex = 12;
  e.mail.count = 2;
  e.mail.email[0] = {41, {}};
  SetField(e.mail.email[0].text, "hong@example.co.kr");
  e.mail.email[1] = {42, {}};
  SetField(e.mail.email[1].text, "gd@example.com");
  e.mail.memoItemIndex = 43;
  SetField(e.memoItem, Utf8ToCp949("메모 항목"));
  e.numbers.handsetIndex = 12;
  e.numbers.count = 3;
  AddNumber(e, 0, "0111234567", kNumMobile, 51);
  AddNumber(e, 1, "0212345678", kNumHome, 52);
  AddNumber(e, 2, "0317654321", kNumOffice, 53);
  return e;
}

// Builds a raw .pb3 image: a zeroed spec block, a little-endian group count, the group records, a
// little-endian entry count and the entry records. The counts written can differ from the records
// present, which is how damaged files are made. Records are copied as raw struct bytes.
std::vector<uint8_t> FileWithCounts(int32_t groups, int32_t entries, int32_t entriesPresent, int32_t groupsPresent) {
  std::vector<uint8_t> f(PhoneSpec::kSize, 0);
  uint8_t n4[4];
  PutLE32(n4, uint32_t(groups));
  f.insert(f.end(), n4, n4 + 4);
  for (int i = 0; i < groupsPresent; ++i) {
    GroupRecord g{};
    g.id = uint8_t(i + 1);
    std::snprintf(g.name, sizeof g.name, "g%d", i + 1);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&g);
    f.insert(f.end(), p, p + sizeof g);
  }
  PutLE32(n4, uint32_t(entries));
  f.insert(f.end(), n4, n4 + 4);
  for (int i = 0; i < entriesPresent; ++i) {
    BookEntry e = Person("x");
    std::snprintf(e.name, sizeof e.name, "p%03d", i);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&e);
    f.insert(f.end(), p, p + sizeof e);
  }
  return f;
}

TEST(FormatNumber, DashesAfterPrefixAndInTheLocalPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"0111234567", "011-123-4567"},
      {"0212345678", "02-1234-5678"},
      {"1234567", "123-4567"},
      {"021234567", "02-123-4567"},
      {"011-123-4567", "011-123-4567"},
      {"0111234567p123t9", "011-123-4567P123T9"},
      {"00700123456", "00700-123456"},
      {"0016045551234", "001-6045551234"},
      {"12345", "12345"},
      {"", ""},
      {"0101234567", "0101234567"},  // 010 is not in the prefix table: the rest is 10 digits
  };
  // A known prefix is followed by a dash, and the local part is split 3-4 or 4-4. Strings that
  // already have dashes are left as they are, and p and t are upper-cased. 00700 and 001 get a
  // dash only after the prefix, and 010 gets none.
  for (const auto& [in, out] : cases) EXPECT_EQ(FormatNumber(in), out) << in;
}

TEST(FormatNumber, NeverMoreThan32Characters) {
  std::string digits30 = "011" + std::string(27, '5');
  // 30 digits plus one dash is 31 characters, which fits.
  EXPECT_EQ(FormatNumber(digits30), "011-" + std::string(27, '5'));  // 30 + 1 dash < 32
  std::string digits31 = "011" + std::string(28, '5');
  // One more digit would make 32 characters with the dash, so no dash is added.
  EXPECT_EQ(FormatNumber(digits31), digits31);  // a dash would reach 32
  std::string digits40 = "011" + std::string(37, '5');
  // Longer input is cut to 32 characters.
  EXPECT_EQ(FormatNumber(digits40), digits40.substr(0, 32));
  EXPECT_LE(FormatNumber("02" + std::string(60, '1')).size(), 32u);
}

TEST(PhoneBookFile, WrittenFileLoadsBackFieldForField) {
  testing::RecordingUi ui;
  auto a = std::make_unique<CPhoneBook>();
  a->spec.SetU16(PhoneSpec::kMaxBook, 500);
  SetField(reinterpret_cast<char*>(a->spec.bytes), 12, "0161112222");
  // Byte 4000 of the spec block is set so the test can check that bytes the code does not
  // interpret are saved and loaded unchanged.
  a->spec.bytes[4000] = 0x5A;  // unknown bytes travel unchanged
  a->groupCount = 7;
  for (int i = 1; i <= 7; ++i) {
    a->groups[i].id = uint8_t(i);
    std::snprintf(a->groups[i].name, 17, "grp%d", i);
  }
  a->groups[3].bell = -1;
  SetField(a->groups[3].bellFile, "bell.ma2");
  a->book[1] = FullEntry();
  a->book[2] = Person("이서연");
  AddNumber(a->book[2], 0, "01699998888", kNumMobile, 0);
  NormaliseNumbers(a->book[2].numbers);
  a->count = 2;
  std::vector<uint8_t> bytes = a->SaveBytes();
  // The file holds the spec block, a count and seven 44-byte group records, then a count and two
  // 628-byte entries.
  EXPECT_EQ(bytes.size(), PhoneSpec::kSize + 4 + 7 * 44 + 4 + 2 * 628u);

  auto b = std::make_unique<CPhoneBook>();
  b->LoadBytes(bytes.data(), bytes.size(), ui);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(std::memcmp(a->spec.bytes, b->spec.bytes, PhoneSpec::kSize), 0);
  EXPECT_EQ(b->groupCount, 7);
  EXPECT_EQ(std::memcmp(&a->groups[1], &b->groups[1], 7 * sizeof(GroupRecord)), 0);
  EXPECT_EQ(b->count, 2);
  EXPECT_EQ(std::memcmp(&a->book[1], &b->book[1], sizeof(BookEntry)), 0);
  EXPECT_EQ(std::memcmp(&a->book[2], &b->book[2], sizeof(BookEntry)), 0);
  // Saving the loaded book must give the first file byte for byte.
  EXPECT_EQ(b->SaveBytes(), bytes);  // and saving again gives the same file

  QTemporaryDir dir;
  std::string path = dir.path().toStdString() + "/Data/kim.pb3";
  // Save must create the Data folder, which does not yet exist.
  ASSERT_TRUE(a->Save(path, ui));  // creates the folder
  auto c = std::make_unique<CPhoneBook>();
  ASSERT_TRUE(c->Load(path, ui));
  EXPECT_EQ(c->SaveBytes(), bytes);
}

TEST(PhoneBookFile, MissingFileStartsANewUserWithTheUnassignedGroup) {
  testing::RecordingUi ui;
  auto pb = std::make_unique<CPhoneBook>();
  pb->book[3] = Person("old");
  // A missing file is not an error. It clears the entries, sets 20 groups, gives group 6 its id
  // and name, and shows no box.
  ASSERT_TRUE(pb->Load("/nonexistent/dir/nobody.pb3", ui));
  EXPECT_EQ(pb->count, 0);
  EXPECT_FALSE(pb->book[3].HasName());
  EXPECT_EQ(pb->groupCount, 20);
  EXPECT_EQ(pb->groups[6].id, 6);
  EXPECT_EQ(pb->GroupName(6), "지정안됨");
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(PhoneBookFile, DamagedCounts) {
  struct Case {
    const char* what;
    int32_t groups, entries, entriesPresent, groupsPresent;
    int32_t wantGroups, wantCount;
    const char* wantBox;  // "" for none
  };
  // The cases are: 700 entries claimed, read up to 600, with a box; a negative count, read as 0
  // with no box; 40 groups claimed, cut to 21; and 5 entries claimed but only 3 present, so 3 are
  // read, with a box.
  const Case cases[] = {
      {"700 entries claimed", 3, 700, 700, 3, 3, 600, "전화부 목록의 크기(700 개)를 600 개만 읽습니다."},
      {"negative entry count", 2, -5, 0, 2, 2, 0, ""},
      {"more groups than the table", 40, 2, 2, 40, 21, 2, "전화부 파일의 그룹 정보가 손상되어 그룹을 21 개만 읽습니다."},
      {"entries cut short", 1, 5, 3, 1, 1, 3, "전화부 파일이 손상되어 3 개만 읽었습니다."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> f = FileWithCounts(c.groups, c.entries, c.entriesPresent, c.groupsPresent);
    testing::RecordingUi ui;
    auto pb = std::make_unique<CPhoneBook>();
    pb->LoadBytes(f.data(), f.size(), ui);
    EXPECT_EQ(pb->groupCount, c.wantGroups);
    EXPECT_EQ(pb->count, c.wantCount);
    if (*c.wantBox) {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text, c.wantBox);
    } else {
      EXPECT_TRUE(ui.boxes.empty());
    }
  }
  // The 700-entry file's message comes with the information icon.
  std::vector<uint8_t> f = FileWithCounts(0, 700, 700, 0);
  testing::RecordingUi ui;
  auto pb = std::make_unique<CPhoneBook>();
  pb->LoadBytes(f.data(), f.size(), ui);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].icon, BoxIcon::Information);
  // Entries load from slot 1 and the names count from p000, so slot 600 holds p599.
  EXPECT_EQ(pb->book[600].name, std::string("p599"));
}

TEST(PhoneBookFile, TextsWithoutTheirEndingZeroAreEndedOnLoad) {
  std::vector<uint8_t> f = FileWithCounts(0, 1, 1, 0);
  // The entry starts after the spec block and the two 4-byte counts, since there are no groups.
  size_t entryAt = PhoneSpec::kSize + 8;
  // 17 bytes fill the name field, ending zero included. Loading must end the name after 16
  // characters.
  std::memset(f.data() + entryAt + offsetof(BookEntry, name), 'N', 17);
  std::memset(f.data() + entryAt + 450, '9', 33);  // number 1's digits
  testing::RecordingUi ui;
  auto pb = std::make_unique<CPhoneBook>();
  pb->LoadBytes(f.data(), f.size(), ui);
  EXPECT_EQ(std::string(pb->book[1].name), std::string(16, 'N'));
  EXPECT_EQ(std::string(pb->book[1].numbers.slot[0].digits), std::string(32, '9'));
}

// The entry marked kRemovedEntry is not written, and the count field says 3, not the stored 4. The
// kChangedOffline mark is kept.
TEST(PhoneBookFile, SaveDropsRemovedEntriesAndWritesTheirTrueCount) {
  auto pb = std::make_unique<CPhoneBook>();
  pb->book[1] = Person("a");
  pb->book[2] = Person("b", kRemovedEntry);
  pb->book[3] = Person("c", kChangedOffline);
  pb->book[0] = Person("zero");
  pb->count = 4;
  std::vector<uint8_t> f = pb->SaveBytes();
  // The entry count follows the spec block, the group count and the default book's group records.
  size_t countAt = PhoneSpec::kSize + 4 + size_t(pb->groupCount) * 44;
  EXPECT_EQ(GetLE32(f.data() + countAt), 3u);
  testing::RecordingUi ui;
  auto back = std::make_unique<CPhoneBook>();
  back->LoadBytes(f.data(), f.size(), ui);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(back->count, 3);
  // Slot order: slot 0 first.
  EXPECT_STREQ(back->book[1].name, "zero");
  EXPECT_STREQ(back->book[2].name, "a");
  EXPECT_STREQ(back->book[3].name, "c");
  EXPECT_EQ(back->book[3].handsetIndex, kChangedOffline);
}

TEST(PhoneBookFile, SaveFailureTellsTheUser) {
  testing::RecordingUi ui;
  auto pb = std::make_unique<CPhoneBook>();
  // The folder cannot be created under /proc, so Save fails and shows one box.
  EXPECT_FALSE(pb->Save("/proc/telvana-cannot/Data/x.pb3", ui));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "파일을 열 수 없습니다");
  EXPECT_EQ(ui.boxes[0].title, "전화번호부 편집");
}

TEST(PhoneBookSort, DescendingSortIsKeptThroughSaveAndLoad) {
  auto pb = std::make_unique<CPhoneBook>();
  pb->book[5] = Person("bravo");
  pb->book[9] = Person("Alpha");
  pb->book[0] = Person("charlie");
  pb->count = 3;
  // Sorting fills slots 1 to 3 and empties slot 0. The descending order is kept through save and
  // load.
  pb->Sort(kColName, true);
  EXPECT_STREQ(pb->book[1].name, "charlie");
  EXPECT_STREQ(pb->book[2].name, "bravo");
  EXPECT_STREQ(pb->book[3].name, "Alpha");
  EXPECT_FALSE(pb->book[0].HasName());
  std::vector<uint8_t> f = pb->SaveBytes();
  testing::RecordingUi ui;
  auto back = std::make_unique<CPhoneBook>();
  back->LoadBytes(f.data(), f.size(), ui);
  EXPECT_STREQ(back->book[1].name, "charlie");
  EXPECT_STREQ(back->book[3].name, "Alpha");
}

TEST(PhoneBookSort, ColumnKeyWithNameFallbackAndEntriesPastTheCapacity) {
  auto pb = std::make_unique<CPhoneBook>();
  pb->spec.SetU16(PhoneSpec::kMaxBook, 2);
  const char* names[] = {"d", "c", "b", "a"};
  const char* memos[] = {"same", "Same", "other", "SAME"};
  for (int i = 0; i < 4; ++i) {
    pb->book[10 + i] = Person(names[i]);
    SetField(pb->book[10 + i].memo, memos[i]);
  }
  // The memo compare ignores case, so the three forms of "same" tie. The ties are ordered by name:
  // a, c, d.
  pb->Sort(kColMemo, false);
  // "other" first, then the three equal memos by name.
  EXPECT_STREQ(pb->book[1].name, "b");
  EXPECT_STREQ(pb->book[2].name, "a");
  EXPECT_STREQ(pb->book[3].name, "c");
  EXPECT_STREQ(pb->book[4].name, "d");
  // Four entries on a handset of two: the walks still see all four.
  EXPECT_EQ(pb->WalkEnd(), 4);
  AddNumber(pb->book[4], 0, "0177654321", kNumMobile, 1);
  // Slot 4's 0177654321 matches 7654321 because the mobile prefix is skipped.
  EXPECT_EQ(pb->FindNameByNumber("7654321"), "d");
}

TEST(PhoneBookTexts, FindNameByNumberIgnoresMobilePrefixes) {
  auto pb = std::make_unique<CPhoneBook>();
  pb->book[1] = Person("김민준");
  AddNumber(pb->book[1], 2, "0111234567", kNumMobile, 0);
  pb->book[2] = Person("이서연");
  AddNumber(pb->book[2], 0, "7654321", kNumHome, 0);
  // The number in slot 2 is found as well. The prefixes 011, 017 and 019 are skipped when
  // matching.
  EXPECT_EQ(pb->FindNameByNumber("1234567"), "김민준");
  EXPECT_EQ(pb->FindNameByNumber("0171234567"), "김민준");
  EXPECT_EQ(pb->FindNameByNumber("0197654321"), "이서연");
  // With no match, the number comes back formatted. Since 010 has no dash rule, it comes back as
  // it was.
  EXPECT_EQ(pb->FindNameByNumber("0101234567"), "0101234567");  // 010 is not skipped
  EXPECT_EQ(pb->FindNameByNumber("021112222"), "02-111-2222");
  EXPECT_EQ(pb->FindNameByNumber(""), "");
}

TEST(PhoneBookTexts, ListCells) {
  auto pb = std::make_unique<CPhoneBook>();
  SetField(pb->groups[1].name, Utf8ToCp949("가족"));
  BookEntry e = FullEntry();
  EXPECT_EQ(pb->ColumnText(e, kColName), "홍길동");
  EXPECT_EQ(pb->ColumnText(e, kColStatus), "●");
  EXPECT_EQ(pb->ColumnText(e, kColGroup), "가족");
  // The cell is the kind letter (M, H or O), a parenthesis and the formatted number.
  EXPECT_EQ(pb->ColumnText(e, kColNumber1), "M)011-123-4567");
  EXPECT_EQ(pb->ColumnText(e, kColNumber1 + 1), "H)02-1234-5678");
  EXPECT_EQ(pb->ColumnText(e, kColNumber1 + 2), "O)031-765-4321");
  EXPECT_EQ(pb->ColumnText(e, kColNumber1 + 3), "");
  EXPECT_EQ(pb->ColumnText(e, kColAnniv1), "생일 1975/7/14 (양)");
  EXPECT_EQ(pb->ColumnText(e, kColAnniv2), "첫월급 2002/3/1 (음)");
  EXPECT_EQ(pb->ColumnText(e, kColEmail2), "gd@example.com");
  EXPECT_EQ(pb->ColumnText(e, kColUrl), "http://example.co.kr");
  NumberSlot odd{0, "123", 9};
  // An unknown kind shows a space for its letter.
  EXPECT_EQ(NumberCell(odd), " )123");
  const std::pair<uint16_t, const char*> marks[] = {{0, ""}, {0xFFFE, "X"}, {0xFFFF, "D"}, {17, "●"}};
  // Index 0 shows nothing, 0xFFFE shows X, 0xFFFF shows D, and any other index shows the filled
  // dot.
  for (const auto& [index, mark] : marks) EXPECT_STREQ(StatusMark(index), mark);
  AnnivItem wedding{1, kAnnivWedding, {}, 5, 20, 0, 0, 2001}, meeting{1, kAnnivFirstMeeting, {}, 10, 9, 1, 0, 1999};
  EXPECT_EQ(FormatAnniversary(wedding), "결혼 2001/5/20 (양)");
  EXPECT_EQ(FormatAnniversary(meeting), "첫만남 1999/10/9 (음)");
  // An empty anniversary formats to an empty string.
  EXPECT_EQ(FormatAnniversary(AnnivItem{}), "");
}

TEST(PhoneBookBlocks, NormaliseReversesNewSlotsAndCounts) {
  NumberBlock b{};
  SetField(b.slot[0].digits, "111");
  b.slot[0].kind = 1;  // new
  b.slot[1].handsetIndex = 7;  // removed: index, no kind, no digits
  SetField(b.slot[2].digits, "333");
  b.slot[2].kind = 2;  // new
  SetField(b.slot[3].digits, "444");
  b.slot[3].kind = 3;
  b.slot[3].handsetIndex = 9;  // kept
  SetField(b.slot[4].digits, "555");  // no kind: not counted
  // The new slots (a kind but no index) swap places: 333 moves to slot 0 and 111 to slot 2. The
  // removed and kept slots stay where they are. The count of 4 includes the removed slot; the
  // upload count of 3 leaves it out, and the slot with no kind counts in neither.
  NormaliseNumbers(b);
  EXPECT_STREQ(b.slot[0].digits, "333");
  EXPECT_EQ(b.slot[0].kind, 2);
  EXPECT_STREQ(b.slot[2].digits, "111");
  EXPECT_STREQ(b.slot[3].digits, "444");
  EXPECT_EQ(b.count, 4);
  EXPECT_EQ(UploadCountNumbers(b), 3);

  BookEntry e = Person("m");
  SetField(e.mail.email[0].text, "first@x");
  SetField(e.mail.email[1].text, "second@x");
  // The two new emails are swapped as well.
  NormaliseMail(e);
  EXPECT_STREQ(e.mail.email[0].text, "second@x");
  EXPECT_EQ(e.mail.count, 2);
  e.mail.email[1].handsetIndex = 5;
  e.mail.email[1].text[0] = 0;  // removed
  NormaliseMail(e);
  // The removed email still counts after normalising; only CountForUpload drops it, bringing the
  // count to 1.
  EXPECT_EQ(e.mail.count, 2);
  CountForUpload(e);
  EXPECT_EQ(e.mail.count, 1);
}

TEST(PhoneBookCounts, HandsetItemsAndRoom) {
  auto pb = std::make_unique<CPhoneBook>();
  // The email count of 3 is the two emails plus the memo item.
  pb->book[1] = FullEntry();  // 3 numbers, 2 anniversaries, 3 items on the handset
  pb->book[2] = FullEntry();
  pb->book[2].handsetIndex = 0;  // not on the handset: none of it counts
  EXPECT_EQ(pb->HandsetNumberCount(), 3);
  EXPECT_EQ(pb->HandsetAnnivCount(), 2);
  EXPECT_EQ(pb->HandsetEmailCount(), 3);
  EXPECT_TRUE(pb->NumberRoom());
  pb->spec.SetU16(PhoneSpec::kMaxBook, 600);
  // Slots 1 and 2 are overwritten. 120 persons with 5 indexed numbers each give 600, which leaves
  // no room.
  for (int i = 1; i <= 120; ++i) {
    pb->book[i] = Person("n", uint16_t(i));
    for (int j = 0; j < 5; ++j) AddNumber(pb->book[i], j, "0111111111", kNumMobile, int16_t(5 * i + j));
  }
  EXPECT_EQ(pb->HandsetNumberCount(), 600);
  EXPECT_FALSE(pb->NumberRoom());
}

}  // namespace
}  // namespace tw
