/*
 * Drives the handset connection for the core object. It picks the port and password, probes the
 * line at several speeds in both the text command mode and the framed packet mode, leaves the
 * handset asked back into command mode, greets it and reads its description. ConnectCable asks the
 * user, calls InnerConnect, then shows the outcome and tidies the port; DisconnectLink ends a link
 * and marks the phonebook for a fresh download. The driver, link state and command exchange are
 * shared members, so the speeds and cancel flag written while probing are what later exchanges
 * use. With no dialogs given, phonebook conflicts keep the handset's side and editing dialogs
 * cancel.
 */
#include "core/TelvCore.h"

#include <vector>

#include "base/Cp949.h"
#include "base/Profile.h"
#include "base/Trace.h"
#include "base/Wait.h"
#include "link/LinkModes.h"
#include "phonebook/FormatNumber.h"

namespace tw {
namespace {

// One probe step: the line speed to set and the mode whose answer is listened for.
struct ProbeStep {
  uint32_t speed;
  LinkMode mode;
};
// Probed in this order. A step is skipped once its mode's speed is known, and the walk stops when
// both are known: an answer in command mode at 115200 and in packet mode at 38400 ends the walk
// after the third step.
constexpr ProbeStep kProbeTable[] = {
    {115200, LinkMode::Command}, {19200, LinkMode::Command}, {38400, LinkMode::Packet},
    {115200, LinkMode::Packet},  {115200, LinkMode::Command}, {19200, LinkMode::Command},
};

// Appended to the outcome boxes for a rejected password and for a cancelled connect.
const char* const kStayText = "단말기가 만일 'Telvanaworks 동작중입니다.'라는\r\n메시지가 있을 경우 종료버튼을 한 번 눌러주세요.";

}  // namespace

namespace {
// Dialogs that take the handset's side and cancel every editing dialog.
class NullBookDialogs : public IBookDialogs {
 public:
  bool GroupConflictTakePhone(const GroupSideView&, const GroupSideView&) override { return true; }
  int FieldConflict(const std::string&, const std::string&, const std::string&, const std::string&,
                    const std::string&) override {
    return kTakePhone;
  }
  void ResolveDifferences(const std::string&, std::vector<DiffItem>&) override {}
  bool EditEntry(BookEntry&, bool) override { return false; }
  bool ChooseGroup(uint8_t&) override { return false; }
  bool EditGroup(GroupRecord&) override { return false; }
};
// A single shared instance, created on first use, serves every core built without dialogs.
IBookDialogs& NullDialogs() {
  static NullBookDialogs d;
  return d;
}
}  // namespace

// Members are built in their declared order, and the command exchange, book commands and sync take
// references to the driver, link and book built before them, so that declaration order must stay.
CTelvCore::CTelvCore(IUserInterface& ui, IBookDialogs* dialogs)
    : m_ui(ui),
      m_cmd(m_drv, m_link),
      m_bookCmds(m_cmd, m_book.spec, ui),
      m_sync(m_book, m_bookCmds, ui, dialogs ? *dialogs : NullDialogs(), m_link) {
  // With the UI set, each driver read first lets the UI pump, so a cancel during a long exchange
  // is seen.
  m_drv.SetUi(&m_ui);
}

CTelvCore::~CTelvCore() { m_drv.ClosePort(); }

void CTelvCore::SetTitle(const std::string& title) {
  m_title = title;
  m_ui.SetTitle(title);
}

// Each key becomes one nibble, the first key in the highest: "1234" packs to 0x1234 and "0*#9" to
// 0xABC9. Any other length or key returns false and leaves code unchanged.
bool CTelvCore::PackPassword(const std::string& keys, uint16_t& code) {
  if (keys.size() != 4) return false;
  uint16_t v = 0;
  for (char c : keys) {
    int k;
    if (c == '0') k = 0xA;
    else if (c == '*') k = 0xB;
    else if (c == '#') k = 0xC;
    else if (c >= '1' && c <= '9') k = c - '0';
    else return false;  // not a key of the handset
    v = static_cast<uint16_t>((v << 4) | k);
  }
  code = v;
  return true;
}

int CTelvCore::ConnectCable() {
  // Ports are scanned only when the table is still empty.
  if (m_drv.Ports().Count() == 0) m_drv.Ports().Scan();
  std::vector<std::string> names;
  for (int i = 0; i < m_drv.Ports().Count(); ++i) names.push_back(m_drv.Ports().At(i).name);

  Profile profile;
  int position = profile.GetInt("CABLE-CONNECT", "PortIndex", 0);
  // A saved index that no longer names a port falls back to the first one.
  if (position < 0 || position >= static_cast<int>(names.size())) position = 0;

  std::string keys;
  uint16_t password = 0;
  // The dialog repeats until the keys pack into a password or the user cancels.
  for (;;) {
    if (!m_ui.AskConnect(keys, position, names.data(), static_cast<int>(names.size()))) return kResultDialogCancel;
    if (PackPassword(keys, password)) break;
    m_ui.MessageBox("잘못된 비밀번호 입니다", "Telvanaworks 오류: C-1", BoxIcon::Stop);
  }
  m_link.password = password;
  m_link.portIndex = position;
  // The chosen port is stored for the next connect.
  profile.SetInt("CABLE-CONNECT", "PortIndex", position);
  profile.Sync();

  // The link counts as cable only during the attempt and, after it, only when the attempt
  // succeeded.
  m_link.linkKind = kLinkCable;
  int r = InnerConnect();
  m_link.linkKind = kLinkNone;
  if (r == kResultOk) m_link.linkKind = kLinkCable;

  m_ui.HideProgress();
  switch (r) {
    case kResultOk:
      break;
    case kResultPortOpen:
      m_ui.MessageBox("사용 가능한 통신포트가 없습니다", "포트 오류", BoxIcon::Stop);
      break;
    case kResultPassword:
      m_ui.MessageBox(std::string("잘못된 비밀번호 입니다.\r\n") + kStayText, "Telvanaworks 오류: C-3", BoxIcon::Stop);
      // A rejected password comes after the handset answered, so the link is ended through
      // DisconnectLink.
      DisconnectLink();
      break;
    case kResultCancelled:
      m_ui.MessageBox(std::string("접속을 중지합니다.\r\n") + kStayText, "Telvanaworks 정상: OK-1", BoxIcon::Information);
      m_drv.ClosePort();
      break;
    default:
      m_ui.MessageBox("접속에 실패했습니다.다시 접속해 주세요", "포트 오류", BoxIcon::Stop);
      // Other failures still send the end command before the port is closed.
      m_cmd.SendEnd();
      // Not connected: the port is not kept from other programs.
      m_drv.ClosePort();
      break;
  }
  return r;
}

int CTelvCore::InnerConnect() {
  m_ui.SetProgressPercent(10);
  m_ui.ShowProgress();
  // A port that cannot be opened is closed again and reported as kResultPortOpen.
  if (!m_drv.OpenPort(m_link.portIndex)) {
    m_drv.ClosePort();
    m_ui.HideProgress();
    return kResultPortOpen;
  }
  WaitMs(2000);
  // The cancel flag and both speeds start cleared for each attempt; the probe loop reads and fills
  // them as it goes.
  m_link.cancel = 0;
  m_link.commandSpeed = 0;
  m_link.packetSpeed = 0;
  int step = 0;
  for (const ProbeStep& p : kProbeTable) {
    if (m_link.cancel.load() || (m_link.commandSpeed && m_link.packetSpeed)) break;
    // Progress climbs from 30 with the step: step 2 gives 2*2*40/7 = 22, so 52 percent.
    m_ui.SetProgressPercent(step * 2 * 40 / 7 + 30);
    // known refers to the speed of this step's mode, so it can be tested and set in one place.
    uint32_t& known = p.mode == LinkMode::Command ? m_link.commandSpeed : m_link.packetSpeed;
    if (known == 0 && ProbePort(m_drv, &m_ui, m_link.cancel, p.speed, p.mode)) {
      known = p.speed;
      bool haveCommand = m_link.commandSpeed != 0, havePacket = m_link.packetSpeed != 0;
      // With only one mode found, the handset is switched to the other so that mode's speed can be
      // probed; when both are found after a packet-mode answer, it is asked back into command
      // mode.
      if (haveCommand != havePacket) {
        SwitchMode(m_drv, havePacket ? LinkMode::Command : LinkMode::Packet, m_link.commandSpeed, m_link.packetSpeed);
      } else if (p.mode == LinkMode::Packet) {
        SwitchMode(m_drv, LinkMode::Command, m_link.commandSpeed, m_link.packetSpeed);
      }
    }
    // A one-second pause follows every step, found or not.
    WaitMs(1000);
    ++step;
  }
  Trace("[COM] probing done: command %u, packet %u", m_link.commandSpeed, m_link.packetSpeed);
  if (m_link.cancel.load()) {
    m_link.cancel = 0;  // consumed here: the outcome box tells the user
    return kResultCancelled;
  }
  // Both speeds are needed; missing either gives kResultNoAnswer.
  if (!m_link.commandSpeed || !m_link.packetSpeed) return kResultNoAnswer;

  // Later commands run at the command-mode speed that was found.
  m_drv.Configure(m_link.commandSpeed, 8, kNoParity, kOneStopBit);
  if (m_cmd.SendHello() != kResultOk) {
    m_cmd.SendEnd();
    return kResultCancelled;
  }
  m_ui.SetProgressPercent(70);
  m_ui.SetProgressText("휴대폰 정보 확인중...");
  int r = m_cmd.ReadPhoneSpec(m_book.spec);
  m_ui.SetProgressPercent(100);
  // A wrong password or a cancel ends the session and closes the port; other read failures only
  // send the end command and leave closing to the caller.
  if (r == kResultPassword || r == kResultCancelled) {
    m_cmd.SendEnd();
    WaitMs(500);
    m_drv.ClosePort();
    return r;
  }
  if (r != kResultOk) {
    m_cmd.SendEnd();
    return r;
  }
  // Only here is the link marked connected and the title given the handset's own number.
  m_link.connected = 1;
  SetTitle(std::string(kAppTitle) + "(" + Cp949ToUtf8(FormatNumber(m_book.spec.Number())) + ")");
  if (onLinkUp) onLinkUp();
  return kResultOk;
}

void CTelvCore::DisconnectLink() {
  m_ui.SetProgressPercent(10);
  m_ui.SetProgressText("휴대폰 연결 종료 중...");
  m_ui.ShowProgress();
  // The end command is sent when connected, and also on any transport other than cable even when
  // not connected.
  if (m_link.connected || m_link.transport != kTransportCable) {
    m_cmd.SendEnd();
    WaitMs(500);
  }
  m_drv.ClosePort();
  m_link.connected = 0;
  m_link.linkKind = kLinkNone;
  // The phonebook is marked for a fresh download and the sync state cleared, so the next connect
  // starts unsynchronised.
  downloadPending = true;
  m_sync.SetSynchronised(false);
  SetTitle(kAppTitle);
  m_ui.SetProgressPercent(100);
  m_ui.HideProgress();
}

}  // namespace tw
