/*
 * Drives a pseudo-terminal from the master side. The constructor opens and configures the master
 * and records the slave path; Write pushes bytes out, Read collects the reply, and SlaveBaud
 * reports the speed set on the slave.
 */
#include "Pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/Clock.h"
#include "link/SerialIo.h"

namespace tw::testing {

// Each early return closes the descriptor and leaves m_master at -1, so ok() reports false.
PtyPair::PtyPair() {
  int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m < 0) return;
  if (::grantpt(m) != 0 || ::unlockpt(m) != 0) {
    ::close(m);
    return;
  }
  char name[128];
  if (::ptsname_r(m, name, sizeof name) != 0) {
    ::close(m);
    return;
  }
  m_slavePath = name;
  m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  // Raw mode lets bytes cross unchanged, with no echo or line editing.
  if (::tcgetattr(m, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(m, TCSANOW, &tio);
  }
  // Non-blocking, so a read after a spurious poll wake returns EAGAIN instead of hanging.
  int fl = ::fcntl(m, F_GETFL);
  ::fcntl(m, F_SETFL, fl | O_NONBLOCK);
  m_master = m;
}

PtyPair::~PtyPair() {
  if (m_slaveKeep >= 0) ::close(m_slaveKeep);
  if (m_master >= 0) ::close(m_master);
}

bool PtyPair::Write(const void* data, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::write(m_master, p + done, len - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // When the buffer is full, this waits up to 100 ms for room, then retries.
      pollfd pf{m_master, POLLOUT, 0};
      ::poll(&pf, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

std::vector<uint8_t> PtyPair::Read(int timeoutMs, int quietMs) {
  std::vector<uint8_t> out;
  uint32_t start = RealTickCount();
  for (;;) {
    int elapsed = int(RealTickCount() - start);
    // timeoutMs bounds the wait for the first byte; after that each wait is quietMs. With 1000 and
    // 50, Read returns 50 ms after the last burst.
    int wait = out.empty() ? timeoutMs - elapsed : quietMs;
    if (wait <= 0) break;
    pollfd pf{m_master, POLLIN, 0};
    if (::poll(&pf, 1, wait) <= 0) break;
    uint8_t buf[4096];
    ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;  // woken without data
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

uint32_t PtyPair::SlaveBaud() const {
  termios tio{};
  // The slave's settings are read through the master; 0 means they could not be read.
  if (::tcgetattr(m_master, &tio) != 0) return 0;
  return SpeedToBaud(::cfgetospeed(&tio));
}

}  // namespace tw::testing
