/*
 * Talks to the serial line through a SerialIo object (a POSIX one unless another is given). It
 * opens and configures the chosen port, reads and writes bytes, and offers timed, cancellable and
 * draining read loops built on the single-byte read, each read first letting the user interface
 * pump. Packet mode wraps a packet in a byte-stuffed frame with a 16-bit check and a closing 0x7E
 * flag, writes it, then collects the reply in the shared 2048-byte frame buffer until a flag ends
 * it, unstuffs it and checks it. The last configured speed and line format are kept and reused by
 * the next OpenPort, and the traffic counters grow with every read, write and drain.
 */
#include "link/ComDrv.h"

#include <cstring>

#include "base/Clock.h"
#include "base/Trace.h"
#include "base/Wait.h"
#include "link/Crc16.h"

namespace tw {

// The zero entry ends the table for SpeedLabelOf.
const SpeedLabel kSpeedTable[6] = {
    {"9600bps", 9600}, {"19200bps", 19200}, {"38400bps", 38400}, {"57600bps", 57600}, {"115200bps", 115200}, {"", 0},
};

const char* SpeedLabelOf(uint32_t baud) {
  for (const SpeedLabel* s = kSpeedTable; s->baud; ++s)
    if (s->baud == baud) return s->label;
  return "";
}

LineTiming TimingForBaud(uint32_t baud) {
  // unit is the whole milliseconds per ten-bit character, truncated: 9600 gives 1 and timings 4,
  // 2, 20, 4; 115200 gives 0 and timings 2, 1, 10, 2. A zero baud avoids the division and gives
  // the same as a fast line.
  uint32_t unit = baud ? 10000 / baud : 0;
  return {2 * unit + 2, unit + 1, 10 * unit + 10, 2 * unit + 2};
}

CComDrv::CComDrv(std::unique_ptr<SerialIo> io)
    : m_io(io ? std::move(io) : std::make_unique<PosixSerialIo>()), m_nBaudRate(115200) {}

CComDrv::~CComDrv() { ClosePort(); }

void CComDrv::PumpOnce() {
  if (m_pUi) m_pUi->Pump();
}

int CComDrv::OpenPort(int index) {
  // The index is recorded even when it turns out not to name a valid port, and any open port is
  // closed first.
  m_nPort = index;
  ClosePort();
  if (!m_ports.Valid(index)) return 0;
  const std::string& path = m_ports.At(index).path;
  if (!m_io->Open(path)) {
    Trace("[COM] open %s failed", path.c_str());
    return 0;
  }
  // The port opens with the last configured speed and format; a failed configuration closes it
  // again.
  if (!Configure(m_nBaudRate, m_nByteSize, m_nParity, m_nStopBits)) {
    m_io->Close();
    return 0;
  }
  SetDtr(true);
  Trace("[COM] opened %s", path.c_str());
  return 1;
}

int CComDrv::ClosePort() {
  if (m_io->IsOpen()) m_io->Close();
  return 1;
}

int CComDrv::Purge() { return m_io->IsOpen() && m_io->Purge(true) ? 1 : 0; }

int CComDrv::Configure(uint32_t baud, uint8_t byteSize, uint8_t parity, uint8_t stopBits) {
  DeviceControlBlock dcb;
  if (!m_io->GetState(dcb)) return 0;
  // A zero baud only checks that the line state can be read and changes nothing.
  if (baud == 0) return 1;
  m_nBaudRate = baud;
  m_nByteSize = byteSize;
  m_nParity = parity;
  m_nStopBits = stopBits;
  dcb.BaudRate = baud;
  dcb.ByteSize = byteSize;
  dcb.Parity = parity;
  dcb.StopBits = stopBits;
  dcb.RtsControl = kRtsControlHandshake;
  if (!m_io->SetState(dcb)) return 0;
  // The block and timeouts are stored only after the port accepted them, so Dcb and Timeouts show
  // what is in force.
  m_dcb = dcb;

  CommTimeouts t;
  if (!m_io->GetTimeouts(t)) return 0;
  LineTiming timing = TimingForBaud(baud);
  t.ReadIntervalTimeout = timing.readInterval;
  t.ReadTotalTimeoutMultiplier = timing.readMultiplier;
  t.WriteTotalTimeoutMultiplier = timing.writeMultiplier;
  if (!m_io->SetTimeouts(t)) return 0;
  m_timeouts = t;
  m_nInterChar = timing.interChar;
  // The port is purged after every successful reconfiguration.
  m_io->Purge(false);
  return 1;
}

int CComDrv::SetDtr(bool on) {
  if (!m_io->IsOpen()) return 0;
  // 2 tells the caller DTR is under hardware handshake and this call left it alone.
  if (m_dcb.DtrControl == kDtrControlHandshake) return 2;
  return m_io->SetDtr(on) ? 1 : 0;
}

int CComDrv::WriteBytes(const void* data, size_t len) {
  if (!m_io->IsOpen()) return 0;
  long n = m_io->Write(static_cast<const uint8_t*>(data), len);
  if (n > 0) m_traffic.bytesWritten += static_cast<uint64_t>(n);
  // A short write still counts its bytes but reports failure.
  return n == static_cast<long>(len) ? 1 : 0;
}

int CComDrv::WriteByte(uint8_t byte) { return WriteBytes(&byte, 1); }

int CComDrv::ReadByte(uint8_t& byte) {
  if (!m_io->IsOpen()) return 0;
  PumpOnce();
  long n = m_io->Read(&byte, 1);
  if (n < 0) SleepMs(1);  // a dead line must not make the timed loops spin
  if (n == 1) ++m_traffic.bytesRead;
  return n == 1 ? 1 : 0;
}

int CComDrv::ReadBytes(uint8_t* buf, size_t count, size_t& nRead) {
  nRead = 0;
  if (!m_io->IsOpen()) return 0;
  PumpOnce();
  long n = m_io->Read(buf, count);
  // A failed read gives 0 with nRead 0; reading zero bytes is still success.
  if (n < 0) return 0;
  nRead = static_cast<size_t>(n);
  m_traffic.bytesRead += nRead;
  return 1;
}

// Returns 1 for a byte read within timeoutMs of the call, 0 on timeout or cancel; a byte read
// while the flag is set is dropped.
int CComDrv::ReadChar(uint8_t& byte, CancelFlag& cancel, uint32_t timeoutMs) {
  uint32_t start = TickCount();
  for (;;) {
    int got = ReadByte(byte);
    if (cancel.load()) return 0;  // the flag stays set for the caller
    if (got) return 1;
    if (TicksSince(start) >= timeoutMs) return 0;
    if (!m_io->IsOpen()) SleepMs(1);
  }
}

int CComDrv::ReadByteTimed(uint8_t& byte, uint32_t timeoutMs) {
  uint32_t start = TickCount();
  for (;;) {
    if (ReadByte(byte)) return 1;
    if (TicksSince(start) >= timeoutMs) return 0;
    if (!m_io->IsOpen()) SleepMs(1);
  }
}

// Has no timeout: it waits until a byte arrives or the flag is set.
int CComDrv::ReadByteOrCancel(uint8_t& byte, CancelFlag& cancel) {
  for (;;) {
    if (ReadByte(byte)) return 1;
    if (cancel.load()) return 0;
    if (!m_io->IsOpen()) SleepMs(1);
  }
}

int CComDrv::WaitForByte(uint8_t value, CancelFlag& cancel) {
  uint8_t b = 0;
  // Bytes other than value are discarded.
  while (ReadByteOrCancel(b, cancel)) {
    if (b == value) return 1;
  }
  return 0;
}

long CComDrv::QueueStatus() { return m_io->IsOpen() ? m_io->BytesWaiting() : -1; }

void CComDrv::Drain(uint32_t timeoutMs) {
  uint8_t b;
  while (ReadByteTimed(b, timeoutMs)) {
  }
  // The time-out is added once per drain, however many bytes were read before the line went quiet.
  m_traffic.drainMs += timeoutMs;
}

void CComDrv::Drain(uint32_t timeoutMs, CancelFlag& cancel) {
  uint8_t b;
  while (ReadChar(b, cancel, timeoutMs)) {
  }
  m_traffic.drainMs += timeoutMs;
}

// Each 0x7E or 0x7D becomes 0x7D followed by the byte XOR 0x20, so 0x7E becomes 7D 5E. The check
// is the complemented CRC of the unstuffed packet, low byte first, stuffed like the data; only the
// closing flag is written raw.
size_t CComDrv::BuildFrame(const uint8_t* packet, size_t len, uint8_t* out) {
  size_t n = 0;
  auto put = [&](uint8_t b) {
    if (b == 0x7E || b == 0x7D) {
      out[n++] = 0x7D;
      out[n++] = static_cast<uint8_t>(b ^ 0x20);
    } else {
      out[n++] = b;
    }
  };
  for (size_t i = 0; i < len; ++i) put(packet[i]);
  uint16_t fcs = static_cast<uint16_t>(~Crc16(packet, len));
  put(static_cast<uint8_t>(fcs & 0xFF));
  put(static_cast<uint8_t>(fcs >> 8));
  out[n++] = 0x7E;
  return n;
}

int CComDrv::SendFrame(uint32_t timeoutMs, const uint8_t* packet, size_t len, uint8_t* resp, size_t respCap,
                       size_t* respLen) {
  if (respLen) *respLen = 0;
  // Null, empty or oversized packets fail before anything is written, keeping the worst-case frame
  // inside the frame buffer.
  if (!packet || len == 0 || len > kMaxFramePacket) return 0;
  // The timeout and packet are kept in members; ReadFunc reads the timeout from there.
  m_nRespTimeout = timeoutMs;
  m_pSend = packet;
  m_nSendLen = len;
  m_nWritePos = BuildFrame(packet, len, m_frameBuf);
  m_nUnFrame = 0;
  if (!WriteBytes(m_frameBuf, m_nWritePos)) return 0;
  return ReadFunc(resp, respCap, respLen);
}

int CComDrv::ReadFunc(uint8_t* resp, size_t respCap, size_t* respLen) {
  if (respLen) *respLen = 0;
  uint32_t start = TickCount();
  m_nUnFrame = 0;
  // The timeout runs from the start of collection; while the line is quiet it is polled every
  // m_nFramePoll ms.
  while (TicksSince(start) < m_nRespTimeout) {
    PumpOnce();
    long waiting = QueueStatus();
    if (waiting < 0) return 0;
    if (waiting == 0) {
      SleepMs(m_nFramePoll);
      continue;
    }
    size_t room = kFrameBufferSize - m_nUnFrame;
    if (static_cast<size_t>(waiting) > room) {
      // The response does not fit the frame buffer: fail the exchange, never overrun.
      Trace("[COM] frame longer than %zu bytes", kFrameBufferSize);
      Purge();
      m_nUnFrame = 0;
      return 0;
    }
    size_t got = 0;
    if (!ReadBytes(m_frameBuf + m_nUnFrame, static_cast<size_t>(waiting), got)) {
      Purge();
      return 0;
    }
    m_nUnFrame += got;
    // A frame is complete only when the last byte gathered so far is the flag.
    if (m_nUnFrame == 0 || m_frameBuf[m_nUnFrame - 1] != 0x7E) continue;
    // A lone flag with nothing before it is dropped as a failure.
    if (m_nUnFrame == 1) {
      Purge();
      m_nUnFrame = 0;
      return 0;
    }
    // Unstuff in place.
    size_t w = 0;
    // Unstuffing in place works because writing never overtakes reading: each escape pair shrinks
    // to one byte.
    for (size_t r = 0; r < m_nUnFrame; ++r) {
      uint8_t b = m_frameBuf[r];
      if (b == 0x7D && r + 1 < m_nUnFrame) b = static_cast<uint8_t>(m_frameBuf[++r] ^ 0x20);
      m_frameBuf[w++] = b;
    }
    m_nUnFrame = w;
    // The CRC runs over the packet and its received check, leaving out the flag; a good frame ends
    // at kCrcGood.
    uint16_t crc = Crc16(m_frameBuf, m_nUnFrame - 1);
    // The copy is cut to respCap, but the result still depends on the whole frame's check.
    size_t copy = m_nUnFrame < respCap ? m_nUnFrame : respCap;
    if (resp && copy) std::memcpy(resp, m_frameBuf, copy);
    if (respLen) *respLen = copy;
    return crc == kCrcGood ? 1 : 0;
  }
  return 0;
}

}  // namespace tw
