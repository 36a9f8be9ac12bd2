#pragma once
// The command exchange: request packets sent as "AT*QZRA0*"/"AT*QZRA1*"
// hexadecimal lines, responses received and checked, the retry template every
// command follows, and the connect-time commands (hello, description, end).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/Ui.h"
#include "link/ComDrv.h"
#include "protocol/Commands.h"
#include "protocol/LinkState.h"
#include "protocol/PhoneSpec.h"
#include "protocol/ResponseReceiver.h"

namespace tw {

// Fixed waits of a command: before sending, and between sending and receiving.
struct CommandWaits {
  uint32_t beforeSend = 0;
  uint32_t beforeReceive = 0;
};

class CCommandLink {
 public:
  static constexpr size_t kMaxRequestData = 4096;
  static constexpr size_t kLinePiece = 121;            // packet bytes per line
  static constexpr uint32_t kCharTimeoutSerial = 40000;
  static constexpr uint32_t kCharTimeoutSocket = 400000;

  CCommandLink(CComDrv& drv, LinkState& state);

  void SetSocket(ISocketTransport* socket) { m_pSocket = socket; }

  // The request data area the callers fill before SendCommand/RunCommand.
  uint8_t* Data() { return m_reqData; }

  // Builds the request from the data area and sends its lines. False when
  // nothing could be sent (n too large, a write or socket send failed).
  bool SendCommand(uint16_t code, size_t n);
  int ReceiveResponse(bool checkSum = true);

  // The retry template, driven by the command table: for each attempt, send and
  // receive; success needs the expected response code and, when echo is given,
  // echo() true over the response.
  using EchoCheck = std::function<bool(const CCommandLink&)>;
  int RunCommand(uint16_t code, size_t n, const EchoCheck& echo = nullptr, CommandWaits waits = {});
  // The same template with hooks: build() fills the data area before every
  // attempt and returns its length; recover() runs after an attempt that got
  // no answer or a malformed one and returns 1 when it found that the attempt
  // took effect after all (the command then succeeds without another attempt).
  struct Hooks {
    std::function<size_t()> build;
    std::function<int()> recover;
  };
  int RunCommand(uint16_t code, const Hooks& hooks, const EchoCheck& echo = nullptr, CommandWaits waits = {});

  uint16_t ResponseCode() const { return m_rx.ResponseCode(); }
  const uint8_t* ResponseData() const { return m_rx.Data(); }
  size_t ResponseLength() const { return m_rx.DataLength(); }

  int SendHello();
  int ReadPhoneSpec(PhoneSpec& spec);
  void SendEnd();

  // Per-character time-outs (tests shorten them; they are never scaled).
  void SetCharTimeouts(uint32_t serialMs, uint32_t socketMs) {
    m_charTimeoutSerial = serialMs;
    m_charTimeoutSocket = socketMs;
  }

  // Encodes a packet as the lines sent to the handset (for tests and traces).
  static std::string EncodeLines(const uint8_t* packet, size_t len);

 private:
  bool SendLine(const std::string& line);
  void DrainAfter();
  bool IsSocket() const { return m_state.transport == kTransportSocket; }

  CComDrv& m_drv;
  LinkState& m_state;
  ISocketTransport* m_pSocket = nullptr;
  uint32_t m_charTimeoutSerial = kCharTimeoutSerial;
  uint32_t m_charTimeoutSocket = kCharTimeoutSocket;
  uint8_t m_lastChar = 0;
  uint8_t m_reqData[kMaxRequestData] = {};
  uint8_t m_packet[kMaxRequestData + 16] = {};
  CResponseReceiver m_rx;
};

// Turns a failed command's result into a message box.
void ReportLinkResult(IUserInterface& ui, int code, const std::string& message);

// Request text helpers: text zero-padded (or cut) to the field width; phone
// numbers lose their dashes first; received text loses trailing blanks.
void PutText(uint8_t* field, size_t width, const std::string& text);
void PutNumber(uint8_t* field, size_t width, const std::string& digits);
std::string GetText(const uint8_t* field, size_t width);

}  // namespace tw
