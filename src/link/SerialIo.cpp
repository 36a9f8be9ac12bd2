/*
 * Implements the serial line on a POSIX terminal. The device is opened non-blocking in raw mode.
 * Framing goes to termios, while the DTR/RTS settings and the time-out block are only kept in
 * members. Read and Write loop over non-blocking calls and use poll to wait out the time left
 * under those time-outs. Open resets both blocks to their defaults, so SetState and SetTimeouts
 * must follow each Open.
 */
#include "link/SerialIo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>

#include "base/Clock.h"

namespace tw {
namespace {

struct SpeedEntry {
  uint32_t baud;
  speed_t speed;
};
// Only these rates are supported; BaudToSpeed and SpeedToBaud search the table in order and give 0
// for any other value.
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Waits until fd is readable (or writable); false on time-out or error.
bool WaitFd(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    // POLLHUP and POLLERR also count as ready, so the caller's next read or write meets the error
    // itself.
    return r > 0 && (p.revents & (events | POLLHUP | POLLERR));
  }
}

int Remaining(uint32_t start, uint32_t total) {
  uint32_t spent = TicksSince(start);
  return spent >= total ? 0 : static_cast<int>(total - spent);
}

}  // namespace

unsigned BaudToSpeed(uint32_t baud) {
  for (const auto& e : kSpeeds)
    if (e.baud == baud) return e.speed;
  return 0;
}

uint32_t SpeedToBaud(unsigned speed) {
  for (const auto& e : kSpeeds)
    if (e.speed == speed) return e.baud;
  return 0;
}

PosixSerialIo::~PosixSerialIo() { Close(); }

bool PosixSerialIo::Open(const std::string& path) {
  Close();
  // O_NONBLOCK makes read and write return EAGAIN at once; the waiting is done by poll under the
  // stored time-outs.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Exclusive use: an advisory lock that every cooperating program (and root)
  // honours, and the terminal's own exclusive mode for everyone else.
  if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    return false;
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return false;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  // VMIN and VTIME of 0 make each read return at once with whatever is queued.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return false;
  }
  m_fd = fd;
  // A reopened line starts from default control settings and all-zero time-outs.
  m_dcb = DeviceControlBlock{};
  m_timeouts = CommTimeouts{};
  return true;
}

void PosixSerialIo::Close() {
  if (m_fd < 0) return;
  ::ioctl(m_fd, TIOCNXCL);
  ::close(m_fd);  // releases the lock too
  m_fd = -1;
}

bool PosixSerialIo::GetState(DeviceControlBlock& dcb) {
  termios tio{};
  if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0) return false;
  dcb = m_dcb;
  // A speed missing from the table reads back as BaudRate 0.
  dcb.BaudRate = SpeedToBaud(::cfgetospeed(&tio));
  switch (tio.c_cflag & CSIZE) {
    case CS5: dcb.ByteSize = 5; break;
    case CS6: dcb.ByteSize = 6; break;
    case CS7: dcb.ByteSize = 7; break;
    default: dcb.ByteSize = 8; break;
  }
  dcb.Parity = (tio.c_cflag & PARENB) ? ((tio.c_cflag & PARODD) ? kOddParity : kEvenParity) : kNoParity;
  dcb.StopBits = (tio.c_cflag & CSTOPB) ? kTwoStopBits : kOneStopBit;
  return true;
}

bool PosixSerialIo::SetState(const DeviceControlBlock& dcb) {
  termios tio{};
  if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0) return false;
  speed_t speed = BaudToSpeed(dcb.BaudRate);
  // An unsupported rate fails before any setting of the line changes.
  if (speed == 0) return false;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  tio.c_cflag &= ~tcflag_t(CSIZE);
  // Any size other than 5, 6 or 7 becomes 8 bits.
  tio.c_cflag |= dcb.ByteSize == 5 ? CS5 : dcb.ByteSize == 6 ? CS6 : dcb.ByteSize == 7 ? CS7 : CS8;
  tio.c_cflag &= ~tcflag_t(PARENB | PARODD);
  if (dcb.Parity == kOddParity) tio.c_cflag |= PARENB | PARODD;
  if (dcb.Parity == kEvenParity) tio.c_cflag |= PARENB;
  // kOne5StopBits has no termios form and is set as two stop bits.
  if (dcb.StopBits == kOneStopBit) tio.c_cflag &= ~tcflag_t(CSTOPB);
  else tio.c_cflag |= CSTOPB;
  // RTS handshake governs only our receive side; termios' CRTSCTS would also
  // stop our output on cables that leave CTS unwired, so it stays off.
  if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) return false;
  // Stored only after termios accepted the change, so GetState never reports a refused block.
  m_dcb = dcb;
  return true;
}

bool PosixSerialIo::GetTimeouts(CommTimeouts& t) {
  if (m_fd < 0) return false;
  t = m_timeouts;
  return true;
}

bool PosixSerialIo::SetTimeouts(const CommTimeouts& t) {
  if (m_fd < 0) return false;
  // Only kept here; Read and Write consult it on each call.
  m_timeouts = t;
  return true;
}

bool PosixSerialIo::SetDtr(bool on) {
  if (m_fd < 0) return false;
  int bits = TIOCM_DTR;
  if (::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
  // Pseudo-terminals have no modem lines; that is not a failure of the link.
  return errno == ENOTTY || errno == EINVAL || errno == EIO;
}

bool PosixSerialIo::Purge(bool /*abort*/) {
  if (m_fd < 0) return false;
  // Both queues are flushed whatever abort says.
  return ::tcflush(m_fd, TCIOFLUSH) == 0;
}

long PosixSerialIo::Write(const uint8_t* data, size_t len) {
  if (m_fd < 0) return -1;
  // Budget example: multiplier 10, constant 500 and 4 bytes give 540 ms.
  uint32_t limit = m_timeouts.WriteTotalTimeoutMultiplier * static_cast<uint32_t>(len) +
                   m_timeouts.WriteTotalTimeoutConstant;
  uint32_t start = TickCount();
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::write(m_fd, data + done, len - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return -1;
    // With no limit, each wait lasts up to 1 s and the loop retries until every byte is written.
    // With a limit, a spent budget ends the loop and the partial count is returned.
    int wait = limit ? Remaining(start, limit) : 1000;
    if (limit && wait == 0) break;
    WaitFd(m_fd, POLLOUT, wait);
  }
  return static_cast<long>(done);
}

long PosixSerialIo::Read(uint8_t* buf, size_t max) {
  if (m_fd < 0) return -1;
  if (max == 0) return 0;
  const CommTimeouts& t = m_timeouts;
  uint32_t total = t.ReadTotalTimeoutMultiplier * static_cast<uint32_t>(max) + t.ReadTotalTimeoutConstant;
  // The first byte may wait for the larger of total and interval. Example: interval 50, multiplier
  // 0, constant 1000 waits up to 1000 ms for the first byte, then up to 50 ms per gap, never past
  // 1000 ms from the start. All zeros return only what was already queued.
  uint32_t firstWait = total > t.ReadIntervalTimeout ? total : t.ReadIntervalTimeout;
  uint32_t start = TickCount();
  size_t got = 0;
  while (got < max) {
    ssize_t n = ::read(m_fd, buf + got, max - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Bytes already read are returned in place of the error.
    if (n < 0 && errno != EAGAIN) return got ? static_cast<long>(got) : -1;
    // Nothing waiting: wait for the first byte, then for the interval between bytes.
    int wait = got == 0 ? Remaining(start, firstWait) : static_cast<int>(t.ReadIntervalTimeout);
    if (got && total) wait = std::min(wait, Remaining(start, firstWait));
    if (wait <= 0 || !WaitFd(m_fd, POLLIN, wait)) break;
  }
  return static_cast<long>(got);
}

long PosixSerialIo::BytesWaiting() {
  int n = 0;
  // FIONREAD counts the bytes in the driver's input queue.
  if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &n) != 0) return -1;
  return n;
}

}  // namespace tw
