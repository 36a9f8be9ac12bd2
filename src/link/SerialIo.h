#pragma once
// The byte-level serial line under CComDrv. The POSIX implementation drives a
// terminal device (termios, poll); tests and fuzz targets may put a fake line
// in its place.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tw {

enum : uint8_t { kNoParity = 0, kOddParity = 1, kEvenParity = 2 };
enum : uint8_t { kOneStopBit = 0, kOne5StopBits = 1, kTwoStopBits = 2 };
enum : uint8_t { kDtrControlDisable = 0, kDtrControlEnable = 1, kDtrControlHandshake = 2 };
enum : uint8_t { kRtsControlDisable = 0, kRtsControlEnable = 1, kRtsControlHandshake = 2, kRtsControlToggle = 3 };

// The line's device-control block: speed, framing and the modem-line controls.
struct DeviceControlBlock {
  uint32_t BaudRate = 9600;
  uint8_t ByteSize = 8;
  uint8_t Parity = kNoParity;
  uint8_t StopBits = kOneStopBit;
  uint8_t DtrControl = kDtrControlEnable;
  uint8_t RtsControl = kRtsControlEnable;
};

// The line's time-out block, in milliseconds. A read of n bytes ends when the
// line is quiet for ReadIntervalTimeout between bytes or after
// ReadTotalTimeoutMultiplier x n + ReadTotalTimeoutConstant; a write of n
// bytes may take WriteTotalTimeoutMultiplier x n + WriteTotalTimeoutConstant
// (no limit when both are 0).
struct CommTimeouts {
  uint32_t ReadIntervalTimeout = 0;
  uint32_t ReadTotalTimeoutMultiplier = 0;
  uint32_t ReadTotalTimeoutConstant = 0;
  uint32_t WriteTotalTimeoutMultiplier = 0;
  uint32_t WriteTotalTimeoutConstant = 0;
};

class SerialIo {
 public:
  virtual ~SerialIo() = default;
  // Opens the device for reading and writing, exclusively. False leaves it closed.
  virtual bool Open(const std::string& path) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual bool GetState(DeviceControlBlock& dcb) = 0;
  virtual bool SetState(const DeviceControlBlock& dcb) = 0;
  virtual bool GetTimeouts(CommTimeouts& t) = 0;
  virtual bool SetTimeouts(const CommTimeouts& t) = 0;
  virtual bool SetDtr(bool on) = 0;
  // Clears the input and output queues (abort: also abandon what is in flight).
  virtual bool Purge(bool abort) = 0;
  // Writes all bytes within the write time-out; returns the count written, -1 on error.
  virtual long Write(const uint8_t* data, size_t len) = 0;
  // Reads up to max bytes under the read time-outs; returns the count read (0 when
  // the line stayed quiet), -1 on error.
  virtual long Read(uint8_t* buf, size_t max) = 0;
  // Bytes waiting in the input queue, -1 on error.
  virtual long BytesWaiting() = 0;
};

// A terminal device (serial port, USB serial adapter, pseudo-terminal).
class PosixSerialIo : public SerialIo {
 public:
  ~PosixSerialIo() override;
  bool Open(const std::string& path) override;
  void Close() override;
  bool IsOpen() const override { return m_fd >= 0; }
  bool GetState(DeviceControlBlock& dcb) override;
  bool SetState(const DeviceControlBlock& dcb) override;
  bool GetTimeouts(CommTimeouts& t) override;
  bool SetTimeouts(const CommTimeouts& t) override;
  bool SetDtr(bool on) override;
  bool Purge(bool abort) override;
  long Write(const uint8_t* data, size_t len) override;
  long Read(uint8_t* buf, size_t max) override;
  long BytesWaiting() override;

 private:
  int m_fd = -1;
  DeviceControlBlock m_dcb;  // what termios cannot hold (the line controls) lives here
  CommTimeouts m_timeouts;
};

// Maps a baud rate to the termios speed constant; 0 when unsupported.
unsigned BaudToSpeed(uint32_t baud);
uint32_t SpeedToBaud(unsigned speed);

}  // namespace tw
