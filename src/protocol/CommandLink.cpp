/*
 * Carries the command exchange with the handset over the serial port or the socket, chosen per
 * call by the shared LinkState's transport. SendCommand wraps the caller-filled data area in a
 * checked packet and sends it as hex lines. ReceiveResponse feeds incoming bytes to the response
 * receiver until it holds a packet, times out or is cancelled. RunCommand repeats this
 * send-and-receive pair as the command table directs, while the connect-time commands call the
 * pair directly. Once a cancel is honoured, it is reset in the shared state.
 */
#include "protocol/CommandLink.h"

#include <cstdio>
#include <cstring>

#include "base/Bytes.h"
#include "base/Trace.h"
#include "base/Wait.h"

namespace tw {

CCommandLink::CCommandLink(CComDrv& drv, LinkState& state) : m_drv(drv), m_state(state) {}

// Each line carries up to kLinePiece packet bytes as upper-case hex; the first line starts
// "AT*QZRA0*" and later ones "AT*QZRA1*". Example: bytes 00 04 give "AT*QZRA0*0004\r\n", and an
// empty packet still yields one prefix-only line.
std::string CCommandLink::EncodeLines(const uint8_t* packet, size_t len) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  size_t pos = 0;
  bool first = true;
  do {
    size_t n = len - pos < kLinePiece ? len - pos : kLinePiece;
    out += first ? "AT*QZRA0*" : "AT*QZRA1*";
    for (size_t i = 0; i < n; ++i) {
      out += kHex[packet[pos + i] >> 4];
      out += kHex[packet[pos + i] & 0xF];
    }
    out += "\r\n";
    pos += n;
    first = false;
  } while (pos < len);
  return out;
}

// Input is cleared before each line so that stale bytes are not read as its answer. Modem links
// drain for up to 1000 ms (cancellable) and lead with a '-' byte, the cable drains for 100 ms, and
// the socket discards unread input.
bool CCommandLink::SendLine(const std::string& line) {
  switch (m_state.transport) {
    case kTransportModem:
      m_drv.Drain(1000, m_state.cancel);
      if (!m_drv.WriteByte('-')) return false;
      return m_drv.WriteBytes(line.data(), line.size()) != 0;
    case kTransportSocket:
      if (!m_pSocket) return false;
      m_pSocket->DiscardInput();
      return m_pSocket->Send(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    default:
      m_drv.Drain(100);
      return m_drv.WriteBytes(line.data(), line.size()) != 0;
  }
}

bool CCommandLink::SendCommand(uint16_t code, size_t n) {
  if (n > kMaxRequestData) return false;
  // Over dial-up or a network adapter only the socket carries commands.
  if ((m_state.linkKind == kLinkAirDialUp || m_state.linkKind == kLinkAirAdapter) && !IsSocket()) return false;
  // Layout: big-endian length (data + 4), password (0 for TW_CONNECT), command code, data, then a
  // byte summing everything after the length. Example: TW_CONNECT without data is 00 04 00 00 01
  // 00 01.
  uint8_t* p = m_packet;
  PutBE16(p, static_cast<uint16_t>(n + 4));
  PutBE16(p + 2, code == TW_CONNECT ? 0 : m_state.password);
  PutBE16(p + 4, code);
  if (n) std::memcpy(p + 6, m_reqData, n);
  uint8_t sum = 0;
  for (size_t i = 2; i < 6 + n; ++i) sum = static_cast<uint8_t>(sum + p[i]);
  p[6 + n] = sum;
  size_t len = 7 + n;
  // Air-modem links get two extra zero bytes that the length field does not count.
  if (m_state.linkKind == kLinkAirModem) {
    p[len++] = 0;
    p[len++] = 0;
  }
  const CommandInfo* info = FindCommand(code);
  Trace("[COM] send %s (0x%04X) %zu bytes", info ? info->name : "?", code, n);
  size_t pos = 0;
  bool first = true;
  // Each chunk becomes its own line; chunks after the first have their "AT*QZRA0*" prefix replaced
  // by "AT*QZRA1*".
  do {
    size_t chunk = len - pos < kLinePiece ? len - pos : kLinePiece;
    std::string line = EncodeLines(p + pos, chunk);
    if (!first) line.replace(0, 9, "AT*QZRA1*");
    if (!SendLine(line)) return false;
    pos += chunk;
    first = false;
  } while (pos < len);
  return true;
}

void CCommandLink::DrainAfter() {
  if (!IsSocket()) m_drv.Drain(100);
}

// Results: kResultOk for a whole packet, kResultMalformed for a bad one, kResultNoAnswer after a
// character time-out, kResultCancelled on cancel, and kResultNotConnected for a link kind outside
// 1..4 or a closed socket peer.
int CCommandLink::ReceiveResponse(bool checkSum) {
  if (m_state.linkKind < kLinkCable || m_state.linkKind > kLinkAirAdapter) return kResultNotConnected;
  m_rx.Start(checkSum);
  while (!m_state.cancel.load()) {
    uint8_t c = 0;
    int got = IsSocket() ? (m_pSocket ? m_pSocket->ReadChar(c, m_state.cancel, m_charTimeoutSocket) : 0)
                         : m_drv.ReadChar(c, m_state.cancel, m_charTimeoutSerial);
    if (!got) {
      if (!IsSocket()) {
        // On serial, a pending cancel or a last received 'N' means cancelled; the flag is reset so
        // the next command is not cut short.
        if (m_state.cancel.load() || m_lastChar == 'N') {
          m_state.cancel = 0;
          m_drv.Drain(100);
          return kResultCancelled;
        }
        return kResultNoAnswer;
      }
      bool closed = m_pSocket && m_pSocket->PeerClosed();
      if (m_state.cancel.load() || closed) {
        m_state.cancel = 0;
        if (m_pSocket) m_pSocket->DiscardInput();
        if (closed) {
          m_pSocket->ClearPeerClosed();
          return kResultNotConnected;
        }
        return kResultCancelled;
      }
      return kResultNoAnswer;
    }
    m_lastChar = c;
    switch (m_rx.Feed(c)) {
      case CResponseReceiver::kComplete:
        Trace("[COM] response 0x%04X, %zu data bytes", m_rx.ResponseCode(), m_rx.DataLength());
        DrainAfter();
        return kResultOk;
      case CResponseReceiver::kMalformed:
        Trace("[COM] malformed response");
        DrainAfter();
        return kResultMalformed;
      case CResponseReceiver::kIgnored:
        Trace("[COM] ignored a packet marked 0xAA");
        break;
      case CResponseReceiver::kNothing:
        break;
    }
  }
  if (!IsSocket()) m_drv.Drain(100);
  m_state.cancel = 0;
  return kResultCancelled;
}

int CCommandLink::RunCommand(uint16_t code, size_t n, const EchoCheck& echo, CommandWaits waits) {
  return RunCommand(code, Hooks{[n] { return n; }, nullptr}, echo, waits);
}

// A response passes only with the table's expected code and a true echo. A wrong code, failed
// echo, no answer or malformed packet leads to a retry, and recover() may settle a no-answer or
// malformed attempt early. Any other result returns at once, rewritten according to the command's
// handling.
int CCommandLink::RunCommand(uint16_t code, const Hooks& hooks, const EchoCheck& echo, CommandWaits waits) {
  const CommandInfo* info = FindCommand(code);
  int attempts = info ? info->attempts : 1;
  FailureHandling handling = info ? info->handling : FailureHandling::Pass;
  uint16_t expected = info ? info->response : 0;
  int last = kResultNoAnswer;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    size_t n = hooks.build ? hooks.build() : 0;
    if (waits.beforeSend) WaitMs(waits.beforeSend);
    // The send result is unchecked; only the receive that follows judges the attempt.
    SendCommand(code, n);
    if (waits.beforeReceive) WaitMs(waits.beforeReceive);
    int r = ReceiveResponse(true);
    if (r == kResultOk && m_rx.ResponseCode() == expected && (!echo || echo(*this))) return kResultOk;
    if (r == kResultOk || r == kResultNoAnswer || r == kResultMalformed) {
      Trace("[COM] %s attempt %d: result %d, response 0x%04X", info ? info->name : "?", attempt + 1, r,
            m_rx.ResponseCode());
      last = r;
      if (r != kResultOk && hooks.recover && attempt + 1 < attempts && hooks.recover() == kResultOk) return kResultOk;
      continue;
    }
    if (handling == FailureHandling::Map) return (r == kResultNotConnected || r == kResultCancelled) ? r : kResultFailure;
    return r;
  }
  // Example: TW_SET_BOOK timing out three times returns kResultWrongAnswer, while a malformed last
  // attempt returns kResultMalformed.
  return last == kResultMalformed ? kResultMalformed : kResultWrongAnswer;
}

int CCommandLink::SendHello() {
  SendCommand(TW_CONNECT, 0);
  WaitMs(1000);
  return ReceiveResponse(true);
}

// A missing answer gets one more receive after 300 ms, without resending; a password-rejected code
// gives kResultPassword.
int CCommandLink::ReadPhoneSpec(PhoneSpec& spec) {
  WaitMs(100);
  SendCommand(TW_GET_PHONE_SPEC, 0);
  WaitMs(1000);
  int r = ReceiveResponse(true);
  if (r == kResultNoAnswer) {
    WaitMs(300);
    r = ReceiveResponse(true);
  }
  if (r == kResultOk) {
    if (m_rx.ResponseCode() == TW_PASSWORD_REJECTED) return kResultPassword;
    if (m_rx.ResponseCode() != TW_PHONE_SPEC) return kResultWrongAnswer;
    ParsePhoneSpecWire(m_rx.Data(), m_rx.DataLength(), spec);
    return kResultOk;
  }
  if (r == kResultNoAnswer) return kResultWrongAnswer;
  return r;
}

void CCommandLink::SendEnd() { SendCommand(TW_SET_END, 0); }

// Code 0 shows a fixed no-answer text instead of the message. Unlisted codes show a fixed text
// with the code as 32-bit hex, so -5 appears as "[fffffffb]".
void ReportLinkResult(IUserInterface& ui, int code, const std::string& message) {
  const std::string title = "Telvanaworks";
  switch (code) {
    case 1:
    case -1:
    case 0xFFFE:
      ui.MessageBox(message, title, BoxIcon::None);
      return;
    case -10:
    case -9:
    case -8:
    case -7:
    case -6:
    case -4:
    case -3:
      ui.MessageBox(message, title, BoxIcon::Exclamation);
      return;
    case 0:
      ui.MessageBox("휴대폰이 응답하지 않습니다. 접속을 끊고 다시 접속해 주십시요", title, BoxIcon::Exclamation);
      return;
    default: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "[%04x]", static_cast<unsigned>(code));
      ui.MessageBox(std::string("내부 사용 오류") + buf, title, BoxIcon::Exclamation);
      return;
    }
  }
}

// At most width bytes are copied, so text of width bytes or more leaves no ending zero.
void PutText(uint8_t* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), text.size() < width ? text.size() : width);
}

// Example: "010-1234-5678" is stored as "01012345678".
void PutNumber(uint8_t* field, size_t width, const std::string& digits) {
  std::string d;
  for (char c : digits)
    if (c != '-') d += c;
  PutText(field, width, d);
}

std::string GetText(const uint8_t* field, size_t width) {
  std::string s = FieldText(field, width);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace tw
