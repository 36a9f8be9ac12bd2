// Connecting to the virtual handset over a pseudo-terminal, as the connect command does.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Pty.h"
#include "RecordingUi.h"
#include "base/Home.h"
#include "base/Profile.h"
#include "base/Wait.h"
#include "core/TelvCore.h"
#include "handset/VirtualHandset.h"

namespace tw {
namespace {

// Second part of the C-3 and OK-1 box texts, placed after the first line and a CRLF.
const std::string kStay = "단말기가 만일 'Telvanaworks 동작중입니다.'라는\r\n메시지가 있을 경우 종료버튼을 한 번 눌러주세요.";

class Connect : public ::testing::Test {
 protected:
  void SetUp() override {
    // A wait scale of 0 removes the fixed waits of the connect sequence. TearDown sets it back to
    // 1 and stops the handset.
    SetWaitScale(0);
    ASSERT_TRUE(home.isValid());
    ResolveHome(home.path().toStdString());
  }
  void TearDown() override {
    if (hs) hs->Stop();
    SetWaitScale(1);
  }
  // The password is set before Open and Start. AddPath puts the handset's pseudo-terminal in the
  // port list that ConnectCable probes.
  void StartHandset(handset::Faults faults = {}, const QString& password = "0000") {
    handset::Options o;
    o.faults = faults;
    hs = std::make_unique<handset::VirtualHandset>(o);
    hs->State().password = password;
    ASSERT_TRUE(hs->Open());
    hs->Start();
    core.Driver().Ports().AddPath(hs->Path());
  }
  QTemporaryDir home;
  testing::RecordingUi ui;
  CTelvCore core{ui};
  std::unique_ptr<handset::VirtualHandset> hs;
};

TEST(Password, KeyPacking) {
  struct Case {
    const char* keys;
    bool ok;
    uint16_t code;
  };
  // Each key takes one nibble, first key highest: digits 1-9 stay as they are, 0 becomes A, *
  // becomes B and # becomes C, so "*#09" packs to 0xBCA9. Only exactly four such keys are
  // accepted, and letters fail.
  const Case cases[] = {{"0000", true, 0xAAAA}, {"1234", true, 0x1234}, {"*#09", true, 0xBCA9}, {"9010", true, 0x9A1A},
                        {"123", false, 0},      {"12345", false, 0},    {"12a4", false, 0},    {"", false, 0}};
  for (const Case& c : cases) {
    uint16_t code = 0;
    EXPECT_EQ(CTelvCore::PackPassword(c.keys, code), c.ok) << c.keys;
    if (c.ok) EXPECT_EQ(code, c.code) << c.keys;
  }
}

TEST_F(Connect, FindsHandsetInBothModesAndLeavesItInCommandMode) {
  StartHandset();
  // Each queued answer is the password and the port position for one ask of the connect dialog.
  ui.connectAnswers.push_back({"0000", 0});
  ASSERT_EQ(core.ConnectCable(), kResultOk);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(core.Link().commandSpeed, 115200u);
  EXPECT_EQ(core.Link().packetSpeed, 38400u);
  EXPECT_EQ(core.Link().linkKind, kLinkCable);
  EXPECT_TRUE(core.Connected());
  // After connecting, the handset is left in command mode, not packet mode.
  EXPECT_FALSE(hs->InPacketMode());
  EXPECT_EQ(core.Title(), "Telvanaworks(Elvo)(011-123-4567)");
  EXPECT_EQ(ui.titles.back(), core.Title());
  EXPECT_EQ(core.Spec().Model(), "TW-1000");
  // "0000" packs to 0xAAAA, as the KeyPacking cases show.
  EXPECT_EQ(core.Link().password, 0xAAAA);
  // Progress: 10, the probe steps 30, 41, 52 (both speeds known), the description read.
  EXPECT_EQ(ui.percents, (std::vector<int>{10, 30, 41, 52, 70, 100}));
  EXPECT_FALSE(ui.progressVisible);
  EXPECT_EQ(ui.progressTexts.front(), "연결중 (115200bps:DS)...");

  // Disconnecting closes the port, drops the number from the title and sets downloadPending.
  core.DisconnectLink();
  EXPECT_FALSE(core.Driver().IsOpen());
  EXPECT_EQ(core.Title(), "Telvanaworks(Elvo)");
  EXPECT_EQ(core.Link().linkKind, kLinkNone);
  EXPECT_TRUE(core.downloadPending);
  // Polls up to 100 times 10 ms for the handset to count exactly one end of session.
  for (int i = 0; i < 100 && hs->Stats().ends.load() == 0; ++i) SleepMs(10);
  EXPECT_EQ(hs->Stats().ends.load(), 1);
}

TEST_F(Connect, PacketOnlyHandsetIsSwitchedThenFoundInCommandModeAt115200) {
  // The handset starts in packet mode, so probing adds steps 64 and 75 before the description read
  // at 70.
  StartHandset({.startInPacketMode = true});
  ui.connectAnswers.push_back({"0000", 0});
  ASSERT_EQ(core.ConnectCable(), kResultOk);
  EXPECT_EQ(core.Link().packetSpeed, 38400u);
  EXPECT_EQ(core.Link().commandSpeed, 115200u);
  EXPECT_EQ(ui.percents, (std::vector<int>{10, 30, 41, 52, 64, 75, 70, 100}));
  // The driver is left at the command speed.
  EXPECT_EQ(core.Driver().BaudRate(), 115200u);
  EXPECT_FALSE(hs->InPacketMode());
  // The commands run at 115200: the handset answers only at its command speed.
  int before = hs->Stats().requests.load();
  PhoneSpec again;
  EXPECT_EQ(core.Commands().ReadPhoneSpec(again), kResultOk);
  // Exactly one new request shows that the spec read reached the handset at 115200.
  EXPECT_EQ(hs->Stats().requests.load(), before + 1);
}

TEST_F(Connect, WrongPasswordShowsC3AndDisconnects) {
  StartHandset({}, "1234");
  ui.connectAnswers.push_back({"0000", 0});
  // The handset expects 1234, so the entered 0000 is refused after the port opened. The port is
  // then closed and the title loses its number.
  EXPECT_EQ(core.ConnectCable(), kResultPassword);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].title, "Telvanaworks 오류: C-3");
  EXPECT_EQ(ui.boxes[0].text, "잘못된 비밀번호 입니다.\r\n" + kStay);
  EXPECT_EQ(ui.boxes[0].icon, BoxIcon::Stop);
  EXPECT_FALSE(core.Driver().IsOpen());
  EXPECT_FALSE(core.Connected());
  EXPECT_EQ(core.Link().linkKind, kLinkNone);
  EXPECT_EQ(core.Title(), "Telvanaworks(Elvo)");
}

TEST_F(Connect, NoHandsetGivesTheFailureBox) {
  // A pseudo-terminal with nothing on the far end: every probe step up to 87 times out, and no
  // description step runs.
  testing::PtyPair silent;
  core.Driver().Ports().AddPath(silent.slavePath());
  ui.connectAnswers.push_back({"0000", 0});
  EXPECT_EQ(core.ConnectCable(), kResultNoAnswer);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "접속에 실패했습니다.다시 접속해 주세요");
  EXPECT_EQ(ui.boxes[0].title, "포트 오류");
  EXPECT_EQ(core.Link().linkKind, kLinkNone);
  EXPECT_EQ(ui.percents, (std::vector<int>{10, 30, 41, 52, 64, 75, 87}));
}

TEST_F(Connect, CancelDuringProbingShowsOK1) {
  testing::PtyPair silent;
  core.Driver().Ports().AddPath(silent.slavePath());
  ui.connectAnswers.push_back({"0000", 0});
  // Cancel is raised during the pump that follows the 41 step.
  ui.onPump = [&] {
    if (!ui.percents.empty() && ui.percents.back() == 41) core.Link().cancel = 1;
  };
  EXPECT_EQ(core.ConnectCable(), kResultCancelled);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].title, "Telvanaworks 정상: OK-1");
  EXPECT_EQ(ui.boxes[0].text, "접속을 중지합니다.\r\n" + kStay);
  EXPECT_EQ(ui.boxes[0].icon, BoxIcon::Information);
  EXPECT_EQ(ui.percents.back(), 41);  // no further probe step ran
  // ConnectCable clears the flag again before it returns.
  EXPECT_EQ(core.Link().cancel.load(), 0);
}

TEST_F(Connect, PasswordOfThreeOrFiveKeysIsRefusedBeforeAnyPortOpens) {
  core.Driver().Ports().AddPath("/nonexistent/port");
  // Three keys and five keys both fail packing. With two answers queued, the dialog is asked a
  // third time, and that ask ends the connect as a dialog cancel.
  ui.connectAnswers.push_back({"123", 0});
  ui.connectAnswers.push_back({"12345", 0});
  EXPECT_EQ(core.ConnectCable(), kResultDialogCancel);
  EXPECT_EQ(ui.connectAsks, 3);
  ASSERT_EQ(ui.boxes.size(), 2u);
  for (const auto& b : ui.boxes) {
    EXPECT_EQ(b.text, "잘못된 비밀번호 입니다");
    EXPECT_EQ(b.title, "Telvanaworks 오류: C-1");
  }
  EXPECT_EQ(ui.shows, 0);  // the progress window never came up: nothing was opened
}

TEST_F(Connect, PortThatCannotOpenAndThePortSetting) {
  core.Driver().Ports().AddPath("/nonexistent/port0");
  core.Driver().Ports().AddPath("/nonexistent/port1");
  {
    Profile p;
    // Index 7 does not exist among the two ports, so the dialog offers position 0.
    p.SetInt("CABLE-CONNECT", "PortIndex", 7);  // past the list's end
  }
  ui.connectAnswers.push_back({"0000", 1});
  EXPECT_EQ(core.ConnectCable(), kResultPortOpen);
  EXPECT_EQ(ui.offeredPosition, 0);
  // Ports are offered by name, which is the last part of each path.
  EXPECT_EQ(ui.offeredPorts, (std::vector<std::string>{"port0", "port1"}));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "사용 가능한 통신포트가 없습니다");
  EXPECT_EQ(ui.boxes[0].title, "포트 오류");
  // The chosen port is kept in the link and written to the profile even though it failed to open.
  EXPECT_EQ(core.Link().portIndex, 1);
  EXPECT_EQ(Profile().GetInt("CABLE-CONNECT", "PortIndex", -1), 1);
  // Next time the dialog opens on the stored port.
  ui.connectAnswers.push_back({"0000", 1});
  core.ConnectCable();
  EXPECT_EQ(ui.offeredPosition, 1);
}

}  // namespace
}  // namespace tw
