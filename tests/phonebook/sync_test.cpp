// Downloading, merging and writing through against the virtual handset.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "RecordingBookDialogs.h"
#include "RecordingUi.h"
#include "base/Cp949.h"
#include "base/Home.h"
#include "base/Wait.h"
#include "core/TelvCore.h"
#include "handset/VirtualHandset.h"
#include "phonebook/Bells.h"
#include "phonebook/Users.h"

namespace tw {
namespace {

using handset::HPerson;

// Turns a UTF-8 literal into the CP949 bytes the phonebook fields hold, so that comparisons
// against FieldText and writes through SetField use the same encoding.
std::string Cp(const char* utf8) { return Utf8ToCp949(utf8); }

// Each test gets a fresh temporary home, a virtual handset that is not yet opened, and a core
// wired to the recording UI and dialogs. Tests edit Phone() and Pc() first, then call Attach()
// before any command goes over the line.
class Sync : public ::testing::Test {
 protected:
  void SetUp() override {
    // The wait scale is set to 0 for the whole test, and TearDown sets it back to 1, so the change
    // cannot leak into later tests in the same process.
    SetWaitScale(0);
    ASSERT_TRUE(home.isValid());
    // Pointing the home at the temporary directory makes every per-user file, such as
    // CPhoneBook::PathFor("kim"), land there and vanish with the fixture.
    ResolveHome(home.path().toStdString());
    handset::Options o;
    hs = std::make_unique<handset::VirtualHandset>(o);
    core = std::make_unique<CTelvCore>(ui, &dlg);
    // The user name decides which phonebook file is saved; the first download test checks that the
    // file for "kim" exists.
    core->Sync().SetUser("kim");
    core->Sync().SetSortColumn(-1, false);
  }
  void TearDown() override {
    // The handset is stopped even in tests that never reached Attach. The members are then
    // destroyed in reverse order, so core goes before hs, ui and dlg.
    hs->Stop();
    SetWaitScale(1);
  }
  handset::HandsetBook& Phone() { return hs->State().book; }
  // Fewer persons make a shorter download; every command drains the line for real.
  void KeepPersons(uint16_t n) {
    // Erases every person whose handset index is above n. For example, KeepPersons(4) leaves
    // indices 1 to 4, which is why new persons later land at index 5.
    for (auto it = Phone().persons.begin(); it != Phone().persons.end();)
      it = it->first > n ? Phone().persons.erase(it) : std::next(it);
  }
  // Links the core to the handset the way a connect leaves it.
  void Attach() {
    // The order matters: the handset's port must exist and be started before the driver adds its
    // path and opens port 0. A return of 1 from OpenPort and Configure means success.
    ASSERT_TRUE(hs->Open());
    hs->Start();
    CComDrv& drv = core->Driver();
    drv.Ports().AddPath(hs->Path());
    ASSERT_EQ(drv.OpenPort(0), 1);
    ASSERT_EQ(drv.Configure(115200, 8, 0, 0), 1);
    // The link state is filled in directly instead of through a connect handshake; only cable
    // kind, the connected flag and the password are set.
    LinkState& l = core->Link();
    l.linkKind = kLinkCable;
    l.connected = 1;
    l.password = 0xAAAA;
    core->Commands().SetCharTimeouts(3000, 3000);
    // The phone spec must be read before any book command, which is why it is the last step of
    // Attach.
    ASSERT_EQ(core->Commands().ReadPhoneSpec(core->Spec()), kResultOk);
  }
  // Only the connected flag is cleared and the handset keeps running, so a test can set connected
  // back to 1 and go on using the same line.
  void LinkDown() { core->Link().connected = 0; }
  CPhoneBook& Pc() { return core->Book(); }
  // Returns the first slot whose 17-byte name matches and, when group1 is not 0, whose first group
  // matches too. Returns -1 when no slot matches, so the result must be checked before indexing.
  int SlotOf(const char* nameUtf8, uint8_t group1 = 0) {
    for (int i = 0; i < kBookSlots; ++i)
      if (Pc().book[i].HasName() && FieldText(Pc().book[i].name, 17) == Cp(nameUtf8) &&
          (group1 == 0 || Pc().book[i].group1 == group1))
        return i;
    return -1;
  }
  // Counts every named slot with this name across the whole book; the merge tests use it to catch
  // duplicate entries.
  int Named(const char* nameUtf8) {
    int n = 0;
    for (const BookEntry& e : Pc().book) n += e.HasName() && FieldText(e.name, 17) == Cp(nameUtf8);
    return n;
  }
  // Builds a cleared PC entry in a single group. The default group 6 is the one DeleteGroup
  // refuses as the unassigned group in GroupRules.
  BookEntry PcEntry(const char* nameUtf8, uint8_t group1 = 6) {
    BookEntry e;
    e.Clear();
    e.groupCount = 1;
    e.group1 = group1;
    SetField(e.name, Cp(nameUtf8));
    return e;
  }

  // The declaration order is part of the setup. The core holds ui and dlg by reference and
  // pointer, so they are declared before it and are destroyed after it.
  QTemporaryDir home;
  testing::RecordingUi ui;
  testing::RecordingBookDialogs dlg;
  std::unique_ptr<handset::VirtualHandset> hs;
  std::unique_ptr<CTelvCore> core;
};

TEST_F(Sync, DownloadIntoAnEmptyPhonebookPlacesRecordsAtTheirHandsetIndex) {
  // Moving person 3 to index 40 proves that the slot is taken from the handset index rather than
  // from the download order. The handset starts with 30 persons, hence the count of 30.
  Phone().persons[40] = Phone().persons[3];  // a record at a sparse index
  Phone().persons.erase(3);
  Attach();
  ASSERT_EQ(core->Sync().DownloadAll(), kResultOk);
  EXPECT_TRUE(core->Sync().Synchronised());
  EXPECT_EQ(Pc().count, 30);
  for (const auto& [idx, person] : Phone().persons) {
    const BookEntry& e = Pc().book[idx];
    EXPECT_EQ(e.handsetIndex, idx);
    EXPECT_EQ(Cp949ToUtf8(e.name), person.name.toStdString()) << idx;
  }
  // The file was saved, and the groups came along.
  EXPECT_TRUE(QFile::exists(QString::fromStdString(CPhoneBook::PathFor("kim"))));
  EXPECT_EQ(Pc().GroupName(2), "친구");
  EXPECT_EQ(Pc().groups[3].bell, -1);
  EXPECT_STREQ(Pc().groups[3].bellFile, "office.ma2");
  EXPECT_EQ(Pc().groupCount, 19);
  EXPECT_FALSE(ui.progressVisible);
  // The progress values run from 5 to 100, and the progress display must be hidden again once the
  // download ends.
  EXPECT_EQ(ui.percents.front(), 5);
  EXPECT_EQ(ui.percents.back(), 100);
}

TEST_F(Sync, SameNameInAnotherGroupIsAnotherPerson) {
  Phone().persons.clear();
  HPerson p;
  p.name = "홍길동";
  p.group1 = 1;
  p.numbers[0] = {1, "0111234567", 1};
  Phone().persons[1] = p;
  // The PC entry has the same name but group 2 while the handset's is in group 1, so the merge
  // must keep both entries rather than pair them.
  Pc().book[1] = PcEntry("홍길동", 2);
  Pc().count = 1;
  Attach();
  ASSERT_EQ(core->Sync().DownloadAll(), kResultOk);
  EXPECT_EQ(Named("홍길동"), 2);
  EXPECT_EQ(Pc().count, 2);
  int phoneSlot = SlotOf("홍길동", 1), pcSlot = SlotOf("홍길동", 2);
  ASSERT_GE(phoneSlot, 0);
  ASSERT_GE(pcSlot, 0);
  EXPECT_EQ(Pc().book[phoneSlot].handsetIndex, 1);
  EXPECT_EQ(Pc().book[pcSlot].handsetIndex, 0);  // PC only, sent when the user sends it
}

TEST_F(Sync, PhonePolicyTakesTheMemoAndKeepsThePcOnlyFields) {
  KeepPersons(4);
  // Under the phone policy no dialog is shown. Handset fields replace PC ones, while fields the
  // handset lacks (the addresses and the URL) stay as they are.
  core->Sync().SetPolicy(kPolicyPhone);
  BookEntry e = PcEntry("김민준", Phone().persons[1].group1);
  SetField(e.memo, Cp("PC 메모"));
  SetField(e.homeAddress, Cp("서울"));
  SetField(e.officeAddress, "office");
  SetField(e.url, "http://kim.example");
  Phone().persons[1].memo = "폰 메모";
  Pc().book[1] = e;
  Pc().count = 1;
  Attach();
  ASSERT_EQ(core->Sync().DownloadAll(), kResultOk);
  EXPECT_TRUE(dlg.differences.empty());
  EXPECT_TRUE(dlg.fieldConflicts.empty());
  int s = SlotOf("김민준");
  ASSERT_EQ(s, 1);
  EXPECT_EQ(Cp949ToUtf8(Pc().book[s].memo), "폰 메모");
  EXPECT_EQ(Cp949ToUtf8(Pc().book[s].homeAddress), "서울");
  EXPECT_STREQ(Pc().book[s].officeAddress, "office");
  EXPECT_STREQ(Pc().book[s].url, "http://kim.example");
  EXPECT_EQ(Named("김민준"), 1);
}

TEST_F(Sync, PcPolicyWritesThePcEntryAndAFailedWriteShowsB2) {
  KeepPersons(4);
  core->Sync().SetPolicy(kPolicyPc);
  BookEntry e = PcEntry("김민준", Phone().persons[1].group1);
  SetField(e.memo, "pc wins");
  Pc().book[1] = e;
  BookEntry f = PcEntry("이서연", Phone().persons[2].group1);
  SetField(f.memo, "refused");
  Pc().book[2] = f;
  Pc().count = 2;
  // The handset refuses to change person 2.
  auto setBook = hs->GetHandler(TW_SET_BOOK);
  // Wraps the saved handler. Requests whose data begin with bytes 0 and 2 are answered with code
  // 0x0001 and never reach the handset; every other request is passed on unchanged.
  hs->SetHandler(TW_SET_BOOK, [setBook](handset::VirtualHandset& h, const handset::Request& q, handset::Response& r) {
    if (q.data.size() >= 2 && q.data[0] == 0 && q.data[1] == 2) {
      r.code = 0x0001;
      return;
    }
    setBook(h, q, r);
  });
  Attach();
  ASSERT_EQ(core->Sync().DownloadAll(), kResultOk);
  EXPECT_STREQ(Pc().book[1].memo, "pc wins");
  // Exactly one box is expected: the write of person 1 succeeds and only the refused one reports
  // B-2.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "휴대폰 전화번호 수정을 실패하였습니다");
  EXPECT_EQ(ui.boxes[0].title, "Telvanaworks 오류: B-2");
}

TEST_F(Sync, ListPolicyAsksPerItemAndWritesTheChoice) {
  KeepPersons(4);
  core->Sync().SetPolicy(kPolicyList);
  HPerson simple;
  simple.name = "이서연";
  simple.group1 = 2;
  simple.memo = "phone memo";
  simple.numbers[0] = {200, "0167778888", 1};
  Phone().persons[2] = simple;
  const HPerson& ph = Phone().persons[2];
  BookEntry e = PcEntry("이서연", ph.group1);
  SetField(e.memo, "pc memo");
  SetField(e.numbers.slot[0].digits, "0199999999");
  e.numbers.slot[0].kind = kNumMobile;
  Pc().book[5] = e;
  Pc().count = 1;
  // The callback edits the choices in place. Only the memo is switched to the PC value, so "전화번호
  // 1" keeps its default.
  dlg.onDifferences = [](std::vector<DiffItem>& items) {
    for (DiffItem& i : items)
      if (i.label == "메모") i.choice = DiffItem::kPc;  // the number stays the handset's
  };
  Attach();
  ASSERT_EQ(core->Sync().DownloadAll(), kResultOk);
  ASSERT_EQ(dlg.differences.size(), 1u);
  EXPECT_EQ(dlg.differences[0].message, "이서연님의 데이터가 불일치 합니다.");
  std::vector<std::string> labels;
  for (const DiffItem& i : dlg.differences[0].items) labels.push_back(i.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"전화번호 1", "메모"}));
  // The PC number 0199999999 of kind kNumMobile is shown as "019-999-9999(휴대폰)" in the difference
  // list.
  EXPECT_EQ(dlg.differences[0].items[0].pcValue, "019-999-9999(휴대폰)");
  int s = SlotOf("이서연");
  EXPECT_STREQ(Pc().book[s].memo, "pc memo");
  EXPECT_EQ(Phone().persons[2].memo, "pc memo");  // written to the handset
  EXPECT_EQ(std::string(Pc().book[s].numbers.slot[0].digits), ph.numbers[0].digits.toStdString());
}

TEST_F(Sync, FieldRuleAsksAndRemembersAlways) {
  KeepPersons(4);
  core->Sync().SetPolicy(kPolicyPhone);
  for (int i = 1; i <= 2; ++i) {
    HPerson& p = Phone().persons[uint16_t(i)];
    p.anniv[0] = {uint16_t(100 + i), 1, "", 1, 2, 0, 1990};
    BookEntry e = PcEntry(p.name.toUtf8().constData(), p.group1);
    // Each of the two persons gets a conflicting first anniversary. The single answer
    // kAlwaysTakePc settles the first conflict and is reused for the second without asking.
    e.anniv[0] = {0, kAnnivWedding, {}, 5, 5, 0, 0, 2000};
    Pc().book[i] = e;
  }
  Pc().count = 2;
  dlg.fieldAnswers = {kAlwaysTakePc};
  Attach();
  ASSERT_EQ(core->Sync().DownloadAll(), kResultOk);
  ASSERT_EQ(dlg.fieldConflicts.size(), 1u);  // the second is answered by "always"
  EXPECT_EQ(dlg.fieldConflicts[0].label, "기념일 1:");
  EXPECT_EQ(dlg.fieldConflicts[0].phoneValue, "생일 1990/1/2 (양)");
  EXPECT_EQ(dlg.fieldConflicts[0].pcValue, "결혼 2000/5/5 (양)");
}

TEST_F(Sync, HandsetGroupNamedLikeAPcGroupGetsADigit) {
  // The PC has "친구" in slot 7 and "친구0" in slot 8; the handset has "친구" in slot 2.
  SetField(Pc().groups[7].name, Cp("친구"));
  Pc().groups[7].id = 7;
  SetField(Pc().groups[8].name, Cp("친구0"));
  Pc().groups[8].id = 8;
  Phone().groups.erase(7);
  Phone().groups.erase(8);
  Attach();
  // DownloadAll(true) brings only the groups and returns 0 here. The handset's "친구" clashes with
  // PC slot 7, and "친구0" is also taken, so the name becomes "친구1".
  ASSERT_EQ(core->Sync().DownloadAll(true), 0);  // groups only
  EXPECT_EQ(Pc().GroupName(2), "친구1");
  // The 8 two-byte characters make 16 bytes. The name is cut to 14 bytes, because 15 would split a
  // character, and then gets "0". The 16-character ASCII name is cut to 15 bytes plus "0".
  EXPECT_EQ(UniqueGroupName(Cp("가나다라마바사아"), Pc()), Cp("가나다라마바사") + "0");  // 16 bytes: cut to 14
  EXPECT_EQ(UniqueGroupName("abcdefghijklmnop", Pc()), "abcdefghijklmno0");
}

TEST_F(Sync, DeletesWhileTheLinkIsDownComeBackWithTheNextDownload) {
  Attach();
  ASSERT_EQ(core->Sync().DownloadAll(), kResultOk);
  LinkDown();
  // The confirmation is answered Yes. With the link down the three persons leave only the PC, so
  // the next download restores all 30, each at its handset index.
  ui.answers = {kIdYes};
  ASSERT_EQ(core->Sync().DeleteSelected({1, 2, 3}), 1);
  EXPECT_EQ(Pc().count, 27);
  EXPECT_EQ(Phone().persons.size(), 30u);  // the handset keeps them
  core->Link().connected = 1;
  ASSERT_EQ(core->Sync().DownloadAll(), kResultOk);
  EXPECT_EQ(Pc().count, 30);
  EXPECT_EQ(Pc().book[2].handsetIndex, 2);

  // With the link up, deleting removes the person from the handset too.
  ui.answers = {kIdYes};
  ASSERT_EQ(core->Sync().DeleteSelected({2}), 1);
  EXPECT_EQ(Phone().persons.count(2), 0u);
}

TEST_F(Sync, SendingANewEntryWithEveryHandsetSlotUsed) {
  // With maxBook 31 and all 30 default persons present, no handset index is free. SendSelected
  // then returns 0 and shows the "전화번호부 편집" box.
  hs->State().description.maxBook = 31;  // slots 1..30 may take new persons; all are used
  Attach();
  ASSERT_EQ(core->Sync().DownloadAll(), kResultOk);
  Pc().book[100] = PcEntry("새사람");
  SetField(Pc().book[100].numbers.slot[0].digits, "0112223333");
  Pc().book[100].numbers.slot[0].kind = 1;
  ++Pc().count;
  EXPECT_EQ(core->Sync().SendSelected({100}), 0);
  ASSERT_FALSE(ui.boxes.empty());
  EXPECT_EQ(ui.boxes.back().text, "더이상 휴대폰에 전화번호를 지정할 수 없습니다");
  EXPECT_EQ(ui.boxes.back().title, "전화번호부 편집");
}

TEST_F(Sync, SendingANewEntryCreatesItOnTheHandset) {
  KeepPersons(4);
  Attach();
  ASSERT_EQ(core->Sync().DownloadAll(), kResultOk);
  BookEntry e = PcEntry("새사람");
  SetField(e.numbers.slot[0].digits, "0112223333");
  e.numbers.slot[0].kind = 1;
  SetField(e.homeAddress, "pc only");
  int slot = Pc().FirstFreeSlot();
  Pc().book[slot] = e;
  ++Pc().count;
  // After KeepPersons(4) the first free handset index is 5. The home address is PC-only and stays
  // on the PC entry, while the number gets its own handset index.
  ASSERT_EQ(core->Sync().SendSelected({slot}), 1);
  int s = SlotOf("새사람");
  ASSERT_GE(s, 0);
  EXPECT_EQ(Pc().book[s].handsetIndex, 5);
  EXPECT_STREQ(Pc().book[s].homeAddress, "pc only");
  EXPECT_GT(Pc().book[s].numbers.slot[0].handsetIndex, 0);
  EXPECT_EQ(Phone().persons[5].name, "새사람");
}

TEST_F(Sync, ALostCreateAnswerMakesOnePersonNotTwo) {
  // The handset drops one create answer. The shorter 600 timeouts set after Attach make that lost
  // answer time out sooner. The new person must still exist exactly once, at index 31 after the 30
  // default persons.
  Phone().loseCreateAnswers = 1;
  Attach();
  core->Commands().SetCharTimeouts(600, 600);
  BookEntry e = PcEntry("한번만");
  SetField(e.numbers.slot[0].digits, "0113334444");
  e.numbers.slot[0].kind = 1;
  Pc().book[1] = e;
  Pc().count = 1;
  ASSERT_EQ(core->Sync().SendSelected({1}), 1);
  int copies = 0;
  for (const auto& [idx, p] : Phone().persons) copies += p.name == "한번만";
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(Pc().book[SlotOf("한번만")].handsetIndex, 31);
  EXPECT_EQ(Phone().persons[31].numbers[0].digits, "0113334444");
}

TEST_F(Sync, AddEntryRulesAndWriteThrough) {
  KeepPersons(4);
  Attach();
  ASSERT_EQ(core->Sync().DownloadAll(), kResultOk);
  BookEntry unnamed = PcEntry("");
  BookEntry dup = PcEntry("김민준", Phone().persons[1].group1);
  BookEntry fresh = PcEntry("추가됨");
  SetField(fresh.mail.email[0].text, "a\r\nb@x.kr");
  // The dialog is answered three times. An unnamed entry draws "이름을 입력해야 합니다" (answered Ok), a
  // duplicate name draws the change question (answered No), and the fresh entry is accepted.
  dlg.entries = {unnamed, dup, fresh};
  ui.answers = {kIdOk, kIdNo};  // "동일한 이름이 존재합니다..." answered No: back to the dialog
  ASSERT_EQ(core->Sync().AddEntry(), 1);
  ASSERT_GE(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text, "이름을 입력해야 합니다");
  EXPECT_EQ(ui.boxes[1].text, "동일한 이름이 존재합니다. 기존의 내용을 변경하시겠습니까?");
  int s = SlotOf("추가됨");
  ASSERT_GE(s, 0);
  EXPECT_STREQ(Pc().book[s].mail.email[0].text, "ab@x.kr");
  EXPECT_EQ(Pc().book[s].handsetIndex, 5);  // synchronised: written through
}

TEST_F(Sync, GroupRules) {
  KeepPersons(4);
  Attach();
  ASSERT_EQ(core->Sync().DownloadAll(), kResultOk);
  CBookSync& sync = core->Sync();
  // G-3: the unassigned group.
  EXPECT_EQ(sync.DeleteGroup(6), 0);
  // G-4: a group in use, with and without the handset.
  EXPECT_EQ(sync.DeleteGroup(1), 0);
  LinkDown();
  // Group 1 is refused both with the link up and with it down, so the rule depends on the PC book
  // and not on the handset.
  EXPECT_EQ(sync.DeleteGroup(1), 0);
  core->Link().connected = 1;
  // G-6 and G-7 keep the dialog open; the third answer is added on the handset.
  GroupRecord empty{}, taken{}, good{};
  SetField(taken.name, Cp("가족"));
  SetField(good.name, Cp("새그룹"));
  good.bell = 40;
  // AddGroup keeps reopening the dialog: the empty name fails with G-6, the taken name "가족" with
  // G-7, and the third record is added, with bell 40, on the handset.
  dlg.groupRecords = {empty, taken, good};
  ASSERT_EQ(sync.AddGroup(), 1);
  std::vector<std::pair<std::string, std::string>> boxes;
  for (const auto& b : ui.boxes) boxes.push_back({b.title, b.text});
  EXPECT_EQ(boxes, (std::vector<std::pair<std::string, std::string>>{
                       {"Telvanaworks 오류: G-3", "지정안됨그룹은 삭제할 수 없습니다"},
                       {"Telvanaworks 오류: G-4", "전화번호에서 사용중인 그룹은 삭제할 수 없습니다"},
                       {"Telvanaworks 오류: G-4", "전화번호에서 사용중인 그룹은 삭제할 수 없습니다"},
                       {"Telvanaworks 오류: G-6", "이름을 입력해야 합니다"},
                       {"Telvanaworks 오류: G-7", "같은이름의 그룹이 이미 있습니다."}}));
  bool onPhone = false;
  for (const auto& [id, g] : Phone().groups) onPhone |= g.name == "새그룹" && g.bell == 40;
  EXPECT_TRUE(onPhone);
  EXPECT_EQ(std::string(BellName(40)), "짤랑짤랑");
  // Deleting an unused group removes it from the handset too.
  int slot = -1;
  // Finds the PC group slot that AddGroup chose, starting at 1; slot 0 is never searched.
  for (int i = 1; i < kGroupSlots; ++i)
    if (Pc().GroupName(uint8_t(i)) == "새그룹") slot = i;
  ASSERT_GT(slot, 0);
  ui.answers = {kIdYes};
  ASSERT_EQ(sync.DeleteGroup(slot), 1);
  EXPECT_FALSE(Pc().groups[slot].name[0]);
  for (const auto& [id, g] : Phone().groups) EXPECT_NE(g.name, "새그룹");
}

TEST_F(Sync, GroupAddStopsAtTheMaximum) {
  // Fills names 1 to 19. The groupCount field stays 19 after slot 19 is cleared, yet adding is
  // allowed again, so CanAddGroup does not rest on groupCount alone.
  for (int i = 1; i <= 19; ++i) std::snprintf(Pc().groups[i].name, 17, "g%d", i);
  Pc().groupCount = 19;
  EXPECT_FALSE(core->Sync().CanAddGroup());
  Pc().groups[19].name[0] = 0;
  EXPECT_TRUE(core->Sync().CanAddGroup());
}

TEST(Bells, CodesShowTheFirstRowsName) {
  EXPECT_STREQ(BellName(40), "짤랑짤랑");
  // Code 0 and the out-of-range code 99 both show "지정안됨"; a group bell of -1 shows its file name
  // instead.
  EXPECT_STREQ(BellName(0), "지정안됨");
  EXPECT_STREQ(BellName(59), "벨+여자");
  EXPECT_STREQ(BellName(99), "지정안됨");
  EXPECT_EQ(GroupBellText(0, ""), "그룹벨지정안함");
  EXPECT_EQ(GroupBellText(-1, "ring.ma2"), "ring.ma2");
}

TEST(Users, SelectAddDeleteAndBadNames) {
  QTemporaryDir home;
  ResolveHome(home.path().toStdString());
  testing::RecordingUi ui;
  CUsers users;
  // Select returns the user's index. A new name is appended and an existing name returns its old
  // index, so "김철수" is 0 both times and "lee" is 1.
  EXPECT_EQ(users.Select(Cp("김철수"), ui), 0);
  EXPECT_EQ(users.Select("lee", ui), 1);
  EXPECT_EQ(users.Select(Cp("김철수"), ui), 0);
  for (const char* bad : {"a/b", "a:b", "two words", ""}) {
    EXPECT_EQ(users.Select(bad, ui), -1) << bad;
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().title, "Telvanaworks 오류: L-1");
    EXPECT_EQ(ui.boxes.back().text, "사용자 이름이 잘못되었습니다");
  }
  std::string longName(40, 'x');
  // The 40-character name is stored cut to 32 bytes.
  EXPECT_EQ(users.Select(longName, ui), 2);
  // "a" and 16 two-byte characters: the cut keeps 15 whole ones, not half of the 16th.
  std::string korean = "a";
  for (int i = 0; i < 16; ++i) korean += Cp("가");
  // "a" plus 16 two-byte characters is 33 bytes. Keeping 32 would split the 16th character, so 31
  // bytes remain: "a" and 15 whole characters.
  EXPECT_EQ(users.Select(korean, ui), 3);
  CUsers again;
  again.Load();
  ASSERT_EQ(again.Names().size(), 4u);
  EXPECT_EQ(again.Names()[2], std::string(32, 'x'));
  EXPECT_EQ(again.Names()[3], korean.substr(0, 31));
  // The stored index is the last user selected, here 3.
  EXPECT_EQ(again.StoredIndex(), 3);
  // Deleting asks, removes the user's phonebook and the name.
  QFile pb(QString::fromStdString(CPhoneBook::PathFor("lee")));
  ASSERT_TRUE(pb.open(QIODevice::WriteOnly));
  pb.close();
  ui.answers = {kIdYes};
  // Delete asks first (answered Yes), then removes the user's phonebook file and the name. The
  // remaining names keep their order.
  EXPECT_TRUE(again.Delete("lee", ui));
  EXPECT_EQ(ui.boxes.back().text, "사용자 이름을 삭제하시겠습니까?");
  EXPECT_FALSE(pb.exists());
  CUsers third;
  third.Load();
  EXPECT_EQ(third.Names(), (std::vector<std::string>{Cp("김철수"), std::string(32, 'x'), korean.substr(0, 31)}));
}

TEST(SyncPolicyFile, MissingOrZeroMeansList) {
  QTemporaryDir home;
  ResolveHome(home.path().toStdString());
  // A user without a policy file, and a stored policy of 0, both read as kPolicyList.
  EXPECT_EQ(ReadSyncPolicy("nobody"), kPolicyList);
  ASSERT_TRUE(WriteSyncPolicy("kim", kPolicyPc));
  EXPECT_EQ(ReadSyncPolicy("kim"), kPolicyPc);
  ASSERT_TRUE(WriteSyncPolicy("kim", 0));
  EXPECT_EQ(ReadSyncPolicy("kim"), kPolicyList);
}

}  // namespace
}  // namespace tw
