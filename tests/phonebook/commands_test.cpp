// The phonebook commands: record layouts, and whole persons and groups
// through the virtual handset.
#include <gtest/gtest.h>

#include "RecordingUi.h"
#include "base/Bytes.h"
#include "base/Cp949.h"
#include "base/Wait.h"
#include "handset/VirtualHandset.h"
#include "phonebook/PhoneBook.h"
#include "protocol/BookCommands.h"

namespace tw {
namespace {

// Starts from the default spec and then sets the seven field lengths and the group attribute flag.
PhoneSpec SpecWith(uint8_t name, uint8_t memo, uint8_t anniv, uint8_t number, uint8_t email, uint8_t group, uint8_t attr) {
  PhoneSpec s;
  s.SetDefaults();
  s.SetU8(PhoneSpec::kNameLen, name);
  s.SetU8(PhoneSpec::kMemoLen, memo);
  s.SetU8(PhoneSpec::kAnnivNameLen, anniv);
  s.SetU8(PhoneSpec::kNumberLen, number);
  s.SetU8(PhoneSpec::kEmailLen, email);
  s.SetU8(PhoneSpec::kGroupNameLen, group);
  s.SetU8(PhoneSpec::kGroupAttrFlag, attr);
  return s;
}

TEST(BookRecordLayout, PersonNumberAndGroupSizes) {
  CComDrv drv;
  LinkState link;
  CCommandLink cmd(drv, link);
  testing::RecordingUi ui;
  PhoneSpec spec = SpecWith(16, 64, 16, 34, 32, 16, 1);
  CBookCommands bc(cmd, spec, ui);
  uint8_t buf[2048];
  BookEntry e{};
  SetField(e.name, "abc");
  // With these lengths, a person record is 158 bytes.
  EXPECT_EQ(bc.EncodePerson(e, buf), 158u);
  // Head, password and code, then 158 data bytes and the checksum: two lines.
  std::vector<uint8_t> packet(6 + 158 + 1, 0x11);
  std::string lines = CCommandLink::EncodeLines(packet.data(), packet.size());
  EXPECT_EQ(lines.find("AT*QZRA1*", 1) != std::string::npos, true);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
  EXPECT_EQ(bc.EncodeNumbers(e, buf), 188u);
  EXPECT_EQ(bc.EncodeEmails(e, buf), 3u + 3 * 34);

  GroupRecord g{};
  g.id = 3;
  SetField(g.name, "grp");
  g.bell = 7;
  // A group record has a 1-byte id, a 16-byte name, a 1-byte attribute and a 2-byte bell.
  EXPECT_EQ(bc.EncodeGroup(g, buf), 1u + 16 + 1 + 2);
  g.bell = -1;
  SetField(g.bellFile, "ring.ma2");
  // Bell -1 adds a 20-byte bell file name. It starts at offset 1 + 16 + 1 + 2 = 20.
  EXPECT_EQ(bc.EncodeGroup(g, buf), 1u + 16 + 1 + 2 + 20);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 20)), "ring.ma2");
  PhoneSpec noAttr = SpecWith(16, 64, 16, 34, 32, 16, 0);
  CBookCommands bc2(cmd, noAttr, ui);
  g.bell = 7;
  size_t n = bc2.EncodeGroup(g, buf);
  // Without the attribute flag, the attribute byte is left out. The bell then sits right after the
  // name, at offset 17, in big-endian order.
  EXPECT_EQ(n, 1u + 16 + 2);
  EXPECT_EQ(GetBE16(buf + 17), 7);
}

TEST(BookRecordLayout, SentNumbersLoseTheirDashesAndLongNumbersAreCut) {
  CComDrv drv;
  LinkState link;
  CCommandLink cmd(drv, link);
  testing::RecordingUi ui;
  PhoneSpec spec = SpecWith(16, 64, 16, 34, 32, 16, 1);
  CBookCommands bc(cmd, spec, ui);
  BookEntry e{};
  SetField(e.numbers.slot[0].digits, "011-123-4567");
  e.numbers.slot[0].kind = 1;
  uint8_t buf[512];
  bc.EncodeNumbers(e, buf);
  // The digits start at offset 5 in the numbers record, and the dashes are stripped on encode.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 5)), "0111234567");
  // A 34-digit number from the handset keeps its first 32 digits and its ending zero.
  std::string digits34(34, '7');
  // Writing 34 digits overwrites the ending zero of the 32-character field. Decoding must cut the
  // number back to 32 digits.
  std::memcpy(buf + 5, digits34.data(), 34);
  BookEntry got{};
  ASSERT_TRUE(bc.DecodeNumbers(buf, 188, got));
  EXPECT_EQ(std::string(got.numbers.slot[0].digits), std::string(32, '7'));
  EXPECT_FALSE(bc.DecodeNumbers(buf, 187, got));  // too short: refused, not read past
}

class HandsetBook : public ::testing::Test {
 protected:
  // SetWaitScale(0) shrinks the link's waits for these tests, and TearDown puts it back to 1.
  // memoLen must be set before Open, so that the description wire parsed into spec carries it.
  void SetUp() override {
    SetWaitScale(0);
    handset::Options o;
    hs = std::make_unique<handset::VirtualHandset>(o);
    hs->State().description.memoLen = 64;
    ASSERT_TRUE(hs->Open());
    std::vector<uint8_t> wire = hs->State().description.Wire();
    ParsePhoneSpecWire(wire.data(), wire.size(), spec);
  }
  // Must come after any SetHandler call, since it starts the handset. It registers the handset's
  // path as port 0 and opens it at 115200 baud on a cable link.
  void Go() {
    hs->Start();
    drv.Ports().AddPath(hs->Path());
    ASSERT_EQ(drv.OpenPort(0), 1);
    ASSERT_EQ(drv.Configure(115200, 8, 0, 0), 1);
    link.linkKind = kLinkCable;
    link.password = 0xAAAA;
    cmd.SetCharTimeouts(2000, 2000);
  }
  void TearDown() override {
    hs->Stop();
    SetWaitScale(1);
  }
  // Counts the logged handset requests that carry the given code.
  int Requests(uint16_t code) {
    auto log = hs->RequestLog();
    return int(std::count(log.begin(), log.end(), code));
  }
  std::unique_ptr<handset::VirtualHandset> hs;
  PhoneSpec spec;
  testing::RecordingUi ui;
  CComDrv drv;
  LinkState link;
  // Members are built in the order they are declared. cmd and bc hold drv, link, spec and ui, so
  // these must stay declared above them.
  CCommandLink cmd{drv, link};
  CBookCommands bc{cmd, spec, ui};
};

TEST_F(HandsetBook, WholePersonRoundTrip) {
  Go();
  BookEntry e{};
  // The person has two groups, anniversaries in slots 0 and 2 with slot 1 empty, two new numbers,
  // an email and a memo item. Normalising and counting must be done before the write.
  e.groupCount = 2;
  e.group1 = 3;
  e.group2 = 1;
  SetField(e.name, Utf8ToCp949("새사람"));
  SetField(e.memo, Utf8ToCp949("메모입니다 memo"));
  e.annivCount = 2;
  e.anniv[0] = {0, kAnnivBirthday, {}, 2, 29, 0, 0, 1988};
  e.anniv[2] = {0, kAnnivNamed, {}, 3, 1, 1, 0, 2002};
  SetField(e.anniv[2].name, Utf8ToCp949("첫월급"));
  SetField(e.numbers.slot[0].digits, "010-5555-6666");
  e.numbers.slot[0].kind = kNumMobile;
  SetField(e.numbers.slot[1].digits, "0212345678");
  e.numbers.slot[1].kind = kNumHome;
  SetField(e.mail.email[0].text, "new@example.co.kr");
  SetField(e.memoItem, Utf8ToCp949("항목"));
  NormaliseNumbers(e.numbers);
  CountForUpload(e);
  SetField(e.homeAddress, "home");  // PC only

  // The second argument is the number count already on the handset; 0 leaves room.
  ASSERT_EQ(bc.WriteWholeBook(e, 0), kResultOk);
  EXPECT_EQ(e.handsetIndex, 31);  // the demo set holds persons 1..30
  EXPECT_GT(e.anniv[0].handsetIndex, 0);
  // The empty anniversary slot gets no handset index.
  EXPECT_EQ(e.anniv[1].handsetIndex, 0);
  EXPECT_GT(e.anniv[2].handsetIndex, 0);
  EXPECT_GT(e.numbers.slot[1].handsetIndex, 0);
  EXPECT_GT(e.mail.memoItemIndex, 0);

  BookEntry back{};
  SetField(back.homeAddress, "kept");
  // ReadWholeBook fills only handset fields, so the PC-only home address written in before the
  // read survives it.
  ASSERT_EQ(bc.ReadWholeBook(back, e.handsetIndex), kResultOk);
  EXPECT_STREQ(back.homeAddress, "kept");
  EXPECT_EQ(back.handsetIndex, e.handsetIndex);
  EXPECT_EQ(back.groupCount, 2);
  EXPECT_EQ(back.group1, 3);
  EXPECT_EQ(back.group2, 1);
  EXPECT_STREQ(back.name, e.name);
  EXPECT_STREQ(back.memo, e.memo);
  EXPECT_EQ(back.annivCount, 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(back.anniv[k].handsetIndex, e.anniv[k].handsetIndex);
    EXPECT_EQ(back.anniv[k].kind, e.anniv[k].kind);
    EXPECT_STREQ(back.anniv[k].name, e.anniv[k].name);
    EXPECT_EQ(back.anniv[k].year, e.anniv[k].year);
    EXPECT_EQ(back.anniv[k].month, e.anniv[k].month);
    EXPECT_EQ(back.anniv[k].day, e.anniv[k].day);
    EXPECT_EQ(back.anniv[k].lunar, e.anniv[k].lunar);
  }
  EXPECT_EQ(FormatAnniversary(back.anniv[2]), "첫월급 2002/3/1 (음)");
  // Normalising put the two new numbers in reverse order before they went out.
  EXPECT_STREQ(back.numbers.slot[0].digits, "0212345678");
  EXPECT_EQ(back.numbers.slot[0].kind, kNumHome);
  EXPECT_STREQ(back.numbers.slot[1].digits, "01055556666");  // sent without its dashes
  EXPECT_EQ(back.numbers.slot[1].kind, kNumMobile);
  EXPECT_EQ(back.numbers.slot[1].handsetIndex, e.numbers.slot[1].handsetIndex);
  EXPECT_STREQ(back.mail.email[0].text, "new@example.co.kr");
  EXPECT_STREQ(back.memoItem, e.memoItem);
  // Mail index 2 is the index of the memo item.
  EXPECT_EQ(back.MailIndex(2), e.mail.memoItemIndex);

  // Rewriting keeps the indices; deleting removes the person.
  BookEntry again = back;
  SetField(again.memo, "changed");
  ASSERT_EQ(bc.WriteWholeBook(again, 0), kResultOk);
  EXPECT_EQ(again.handsetIndex, e.handsetIndex);
  EXPECT_EQ(again.numbers.slot[1].handsetIndex, e.numbers.slot[1].handsetIndex);
  int count = 0;
  bool used[kBookSlots];
  // With persons 1 to 30 plus the new one, 31 slots are in use. After the delete, the count drops
  // back to 30.
  ASSERT_EQ(bc.ReadUsedBooks(count, used), kResultOk);
  EXPECT_EQ(count, 31);
  EXPECT_TRUE(used[31]);
  ASSERT_EQ(bc.DeleteBook(31), kResultOk);
  ASSERT_EQ(bc.ReadUsedBooks(count, used), kResultOk);
  EXPECT_EQ(count, 30);
  EXPECT_FALSE(used[31]);
}

TEST_F(HandsetBook, ReadWholeBookClearsNumberSlotsPastTheCount) {
  // The replacement handler echoes the first two request bytes and claims a count of 2. It then
  // sends five slots, each with a two-byte index (10 + j), 32 digit bytes and kind 1.
  hs->SetHandler(TW_GET_NUM, [](handset::VirtualHandset&, const handset::Request& q, handset::Response& r) {
    r.code = 0x0207;
    r.data = {q.data[0], q.data[1], 2};
    for (int j = 0; j < 5; ++j) {
      r.data.push_back(0);
      r.data.push_back(uint8_t(10 + j));  // every slot has an index
      std::string d = "0111000000" + std::to_string(j);
      d.resize(32, '\0');
      r.data.insert(r.data.end(), d.begin(), d.end());
      r.data.push_back(1);
    }
  });
  Go();
  BookEntry e{};
  ASSERT_EQ(bc.ReadWholeBook(e, 1), kResultOk);
  // Only the first two slots are read, even though all five carry indices. Slots 2 to 4 must come
  // back empty, with no index and no digits.
  EXPECT_STREQ(e.numbers.slot[1].digits, "01110000001");
  EXPECT_EQ(e.numbers.slot[2].handsetIndex, 0);
  EXPECT_EQ(e.numbers.slot[2].digits[0], 0);
  EXPECT_EQ(e.numbers.slot[4].handsetIndex, 0);
}

TEST_F(HandsetBook, ReadAllGroupsReadsOnlyTheUsedIds) {
  auto& groups = hs->State().book.groups;
  groups.clear();
  // Only ids 1 and 5 are in use, and id 5 uses a bell file instead of a bell number.
  groups[1] = {"가족", 0, 3, ""};
  groups[5] = {"벨그룹", 1, -1, "my.ma2"};
  Go();
  GroupRecord table[kGroupSlots] = {};
  ASSERT_EQ(bc.ReadAllGroups(table), kResultOk);
  // Exactly two group reads are sent, one for each used id.
  EXPECT_EQ(Requests(TW_GET_GROUP), 2);
  int free = 0;
  // The other 17 ids from 1 to 19 are marked free by id 255, an empty name and bell 0.
  for (int id = 1; id <= 19; ++id)
    if (table[id].id == 255 && table[id].name[0] == 0 && table[id].bell == 0) ++free;
  EXPECT_EQ(free, 17);
  EXPECT_EQ(Cp949ToUtf8(table[1].name), "가족");
  EXPECT_EQ(table[1].bell, 3);
  EXPECT_EQ(table[5].attribute, 1);
  EXPECT_EQ(table[5].bell, -1);
  EXPECT_STREQ(table[5].bellFile, "my.ma2");

  GroupRecord g{};
  SetField(g.name, Utf8ToCp949("새그룹"));
  g.bell = 40;
  // An id of 0 asks WriteGroup to choose one, and it takes the lowest unused id, 2.
  ASSERT_EQ(bc.WriteGroup(g, 0), kResultOk);
  EXPECT_EQ(g.id, 2);  // the handset's first free id
}

TEST_F(HandsetBook, SpeedDials) {
  Go();
  SpeedDialItem items[kSpeedDials];
  int count = 0;
  ASSERT_EQ(bc.ReadSpeedDials(count, items), kResultOk);
  // The demo handset starts with three speed dials; the first is dial 1 for person 1.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(items[0].number, 1);
  EXPECT_EQ(items[0].handsetIndex, 1);
  // Adds one dial, bringing the count to 4.
  ASSERT_EQ(bc.WriteSpeedDial(9, 4), kResultOk);
  ASSERT_EQ(bc.ReadSpeedDials(count, items), kResultOk);
  EXPECT_EQ(count, 4);
  SpeedDialItem one[1] = {{3, 0, 7}};
  // Writing a list replaces the whole set, so only the one new item remains.
  ASSERT_EQ(bc.WriteSpeedDials(one, 1), kResultOk);
  ASSERT_EQ(bc.ReadSpeedDials(count, items), kResultOk);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(items[0].number, 3);
  EXPECT_EQ(items[0].handsetIndex, 7);
}

TEST_F(HandsetBook, WriteStopsWhenTheHandsetHoldsSixHundredNumbers) {
  Go();
  BookEntry e{};
  SetField(e.name, "full");
  // 600 numbers are already on the handset. The write returns 0, shows one Stop box and sends no
  // book request.
  EXPECT_EQ(bc.WriteWholeBook(e, 600), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text,
            "폰에 저장할 수 있는 최대 전화번호 갯수를 초과하였습니다.\r\nTelvanaworks의 전화번호를 삭제해 주십시요.");
  EXPECT_EQ(ui.boxes[0].icon, BoxIcon::Stop);
  EXPECT_EQ(Requests(TW_SET_BOOK), 0);
}

}  // namespace
}  // namespace tw
