#pragma once
// CComDrv: the one serial-port driver. Synchronous I/O; before every read it
// lets the user interface breathe (Pump) so a long exchange stays cancellable.
// It also carries the packet-mode framing (SendFrame/ReadFunc) with its
// 2048-byte frame buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Ui.h"
#include "link/PortTable.h"
#include "link/SerialIo.h"

namespace tw {

// Speed labels shown while the link is probed; the table ends with a zero entry.
struct SpeedLabel {
  const char* label;
  uint32_t baud;
};
extern const SpeedLabel kSpeedTable[6];
// The label of a baud rate, or "" when it is not in the table.
const char* SpeedLabelOf(uint32_t baud);

// The read time-outs Configure derives from a baud rate.
struct LineTiming {
  uint32_t readInterval;     // ms between bytes
  uint32_t readMultiplier;   // ms per byte
  uint32_t writeMultiplier;  // ms per byte
  uint32_t interChar;        // ms
};
LineTiming TimingForBaud(uint32_t baud);

class CComDrv {
 public:
  static constexpr size_t kFrameBufferSize = 2048;
  static constexpr size_t kMaxFramePacket = 1021;  // a fully stuffed packet, its check and the flag fit the buffer

  explicit CComDrv(std::unique_ptr<SerialIo> io = nullptr);
  ~CComDrv();
  CComDrv(const CComDrv&) = delete;
  CComDrv& operator=(const CComDrv&) = delete;

  // The user interface whose Pump runs before every read (may be null).
  void SetUi(IUserInterface* ui) { m_pUi = ui; }
  PortTable& Ports() { return m_ports; }
  const PortTable& Ports() const { return m_ports; }

  int OpenPort(int index);
  int ClosePort();
  int Purge();
  int Configure(uint32_t baud, uint8_t byteSize, uint8_t parity, uint8_t stopBits);
  int SetDtr(bool on);
  int WriteBytes(const void* data, size_t len);
  int WriteByte(uint8_t byte);
  int ReadByte(uint8_t& byte);
  int ReadBytes(uint8_t* buf, size_t count, size_t& nRead);
  int ReadChar(uint8_t& byte, CancelFlag& cancel, uint32_t timeoutMs);
  int ReadByteTimed(uint8_t& byte, uint32_t timeoutMs);
  int ReadByteOrCancel(uint8_t& byte, CancelFlag& cancel);
  int WaitForByte(uint8_t value, CancelFlag& cancel);
  // Bytes waiting in the input queue, -1 on failure.
  long QueueStatus();
  // Drains the line: reads with the time-out until it stays quiet that long.
  void Drain(uint32_t timeoutMs);
  void Drain(uint32_t timeoutMs, CancelFlag& cancel);

  bool IsOpen() const { return m_io->IsOpen(); }
  int PortIndex() const { return m_nPort; }
  uint32_t BaudRate() const { return m_nBaudRate; }
  uint32_t InterCharTime() const { return m_nInterChar; }
  const DeviceControlBlock& Dcb() const { return m_dcb; }
  const CommTimeouts& Timeouts() const { return m_timeouts; }

  // Packet mode. Sends the packet as a frame and collects the response frame
  // into resp (packet, frame check and final flag, unstuffed; at most respCap
  // bytes copied, the count in respLen). 1 when a good frame arrived in time.
  int SendFrame(uint32_t timeoutMs, const uint8_t* packet, size_t len, uint8_t* resp, size_t respCap,
                size_t* respLen = nullptr);
  int ReadFunc(uint8_t* resp, size_t respCap, size_t* respLen = nullptr);
  // Builds the stuffed frame of a packet into out (at least 2 x len + 5 bytes); returns its length.
  static size_t BuildFrame(const uint8_t* packet, size_t len, uint8_t* out);
  // Polling interval of the frame collector while the line is quiet (100 ms).
  void SetFramePollInterval(uint32_t ms) { m_nFramePoll = ms; }
  size_t UnFrameCount() const { return m_nUnFrame; }

  // Traffic so far: bytes written and read, and the quiet periods the drains waited out.
  struct Traffic {
    uint64_t bytesWritten = 0;
    uint64_t bytesRead = 0;
    uint64_t drainMs = 0;
  };
  const Traffic& Counters() const { return m_traffic; }

 private:
  void PumpOnce();

  std::unique_ptr<SerialIo> m_io;
  IUserInterface* m_pUi = nullptr;
  PortTable m_ports;
  int m_nPort = 0;
  uint32_t m_nBaudRate = 0;
  uint8_t m_nByteSize = 8;
  uint8_t m_nParity = kNoParity;
  uint8_t m_nStopBits = kOneStopBit;
  DeviceControlBlock m_dcb;
  CommTimeouts m_timeouts;
  uint32_t m_nInterChar = 0;

  uint8_t m_frameBuf[kFrameBufferSize] = {};
  size_t m_nUnFrame = 0;
  size_t m_nWritePos = 0;
  const uint8_t* m_pSend = nullptr;
  size_t m_nSendLen = 0;
  uint32_t m_nRespTimeout = 0;
  uint32_t m_nFramePoll = 100;
  Traffic m_traffic;
};

}  // namespace tw
