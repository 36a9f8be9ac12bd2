/*
 * Plays a phone on the master side of a pseudo-terminal. A reader thread polls the master, paces
 * the bytes and feeds them to a parser for the current mode; answers are written back to the same
 * descriptor. In command mode, bytes gather into lines: AT lines get OK or ERROR, and hexadecimal
 * request lines are joined, checked and dispatched by code to the handlers in m_handlers. In
 * packet mode, bytes gather into 0x7E-ended frames that are unstuffed, CRC-checked and answered
 * with frames. Fault options can drop, corrupt, split, delay or pace answers, and counters and a
 * request log record what happened.
 */
#include "VirtualHandset.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "HandsetBook.h"
#include "base/Trace.h"
#include "link/Crc16.h"
#include "link/SerialIo.h"

namespace tw::handset {
namespace {

// Uses the steady clock, so pacing is unaffected by changes to the wall clock.
uint64_t NowUs() {
  using namespace std::chrono;
  return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepUs(uint64_t us) {
  if (us) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// Returns -1 for any character that is not a hexadecimal digit in either case.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Appends to out. An odd length or a bad digit returns false, leaving whatever was decoded before
// it in out.
bool DecodeHex(const std::string& text, std::vector<uint8_t>& out) {
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = Hex(text[i]), lo = Hex(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(uint8_t(hi << 4 | lo));
  }
  return true;
}

}  // namespace

VirtualHandset::VirtualHandset(Options options) : m_opt(std::move(options)) {
  // Saved state is loaded over the defaults before any request can arrive.
  if (!m_opt.stateFolder.isEmpty()) m_state.Load(m_opt.stateFolder);
  m_packetMode = m_opt.faults.startInPacketMode;
  InstallBasicHandlers();
}

VirtualHandset::~VirtualHandset() {
  // Stop joins the reader thread before the descriptors close, so Run never reads a closed
  // descriptor.
  Stop();
  if (m_slaveKeep >= 0) ::close(m_slaveKeep);
  if (m_master >= 0) ::close(m_master);
}

void VirtualHandset::SaveState() {
  if (!m_opt.stateFolder.isEmpty()) m_state.Save(m_opt.stateFolder);
}

bool VirtualHandset::Open() {
  int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m < 0) return false;
  char name[128];
  // grantpt and unlockpt must succeed before the slave name is usable.
  if (::grantpt(m) != 0 || ::unlockpt(m) != 0 || ::ptsname_r(m, name, sizeof name) != 0) {
    ::close(m);
    return false;
  }
  m_slavePath = name;
  // Holding the slave side open keeps the terminal alive while the PC closes and reopens it.
  m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The master is made raw so bytes pass unchanged, and non-blocking so that Run and WriteOut poll
  // instead of blocking.
  termios tio{};
  if (::tcgetattr(m, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(m, TCSANOW, &tio);
  }
  ::fcntl(m, F_SETFL, ::fcntl(m, F_GETFL) | O_NONBLOCK);
  m_master = m;
  return true;
}

void VirtualHandset::Start() {
  m_stop = false;
  // Run reads m_master, so Open must have succeeded first.
  m_thread = std::thread([this] { Run(); });
}

void VirtualHandset::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

std::vector<uint16_t> VirtualHandset::RequestLog() {
  std::lock_guard<std::mutex> lock(m_logMutex);
  return m_log;
}

uint32_t VirtualHandset::PcBaud() const {
  termios tio{};
  // Returns 0 when the master's settings cannot be read.
  if (::tcgetattr(m_master, &tio) != 0) return 0;
  return SpeedToBaud(::cfgetospeed(&tio));
}

// Keeps one time at which the line is next free, shared by received and sent bytes, so traffic in
// both directions queues one after another. Each byte costs 10 bits: 48 bytes at 38400 take
// 48×10×1000000/38400 = 12500 µs after the later of now and the free time.
void VirtualHandset::Pace(size_t bytes) {
  if (!m_opt.faults.paceLine) return;
  uint32_t baud = PcBaud();
  if (!baud) return;
  uint64_t now = NowUs();
  uint64_t start = m_lineFreeAtUs > now ? m_lineFreeAtUs : now;
  m_lineFreeAtUs = start + uint64_t(bytes) * 10 * 1000000 / baud;
  if (m_lineFreeAtUs > now) SleepUs(m_lineFreeAtUs - now);
}

void VirtualHandset::Run() {
  while (!m_stop.load()) {
    pollfd pf{m_master, POLLIN, 0};
    // The 20 ms timeout bounds how long Stop waits for this loop to notice m_stop.
    int r = ::poll(&pf, 1, 20);
    if (r <= 0) continue;
    uint8_t buf[4096];
    ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n <= 0) {
      // EAGAIN and EINTR retry at once; other read errors back off 5 ms so the loop does not spin.
      if (n < 0 && errno != EAGAIN && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    // Pacing comes before parsing, so no answer leaves sooner than the request would have taken to
    // arrive.
    Pace(size_t(n));
    OnBytes(buf, size_t(n));
  }
}

void VirtualHandset::OnBytes(const uint8_t* data, size_t n) {
  // A line at another speed than the mode's arrives as noise: nothing is understood.
  uint32_t want = m_packetMode ? m_opt.packetSpeed : m_opt.commandSpeed;
  // The check runs on each read and throws away any partial line or frame, so a request split
  // across a speed change is lost whole.
  if (PcBaud() != want) {
    m_stats.ignoredForSpeed++;
    m_line.clear();
    m_frame.clear();
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = data[i];
    if (m_packetMode) {
      m_frame.push_back(c);
      // The flag byte stays in the frame that is passed on, and OnFrame treats the last byte as
      // the flag.
      if (c == 0x7E) {
        std::vector<uint8_t> frame;
        frame.swap(m_frame);
        OnFrame(std::move(frame));
      } else if (m_frame.size() > 8192) {
        m_frame.clear();
      }
      continue;
    }
    // CR LF ends only one line, because the empty line between them is skipped.
    if (c == '\r' || c == '\n') {
      if (!m_line.empty()) {
        std::string line;
        line.swap(m_line);
        OnCommandLine(line);
      }
    } else if (m_line.size() < 4096) {
      m_line += char(c);
    }
  }
}

void VirtualHandset::OnCommandLine(const std::string& raw) {
  std::string line = raw;
  // The modem link puts a dash before each command line.
  while (!line.empty() && line[0] == '-') line.erase(0, 1);
  // This prefix is matched case-sensitively, unlike the AT commands below. A 0 after AT*QZRA
  // starts a new request and a 1 adds to it; line[7] is that digit, and the hex starts at index 9.
  if (line.rfind("AT*QZRA0*", 0) == 0 || line.rfind("AT*QZRA1*", 0) == 0) {
    bool first = line[7] == '0';
    std::vector<uint8_t> bytes;
    if (!DecodeHex(line.substr(9), bytes)) {
      m_stats.badRequests++;
      return;
    }
    if (first) m_request.clear();
    m_request.insert(m_request.end(), bytes.begin(), bytes.end());
    // A request is a two-byte big-endian length, then that many bytes (password, code and data),
    // then one checksum byte that is the 8-bit sum of those bytes. A length-4 request with no data
    // is 2+4+1 = 7 bytes, and nothing is answered until all of them arrive.
    if (m_request.size() < 2) return;
    size_t length = size_t(m_request[0]) << 8 | m_request[1];
    if (length < 4 || m_request.size() < 2 + length + 1) return;  // more lines follow
    uint8_t sum = 0;
    for (size_t i = 2; i < 2 + length; ++i) sum = uint8_t(sum + m_request[i]);
    // A bad sum discards the whole request, so the PC must start over with a 0 line.
    if (sum != m_request[2 + length]) {
      m_stats.badRequests++;
      m_request.clear();
      return;
    }
    Request req;
    req.password = uint16_t(m_request[2] << 8 | m_request[3]);
    req.code = uint16_t(m_request[4] << 8 | m_request[5]);
    // Data is whatever lies between the code and the checksum. Hex request lines never get an OK.
    req.data.assign(m_request.begin() + 6, m_request.begin() + long(2 + length));
    m_request.clear();
    OnRequest(req);
    return;
  }
  std::string upper;
  for (char c : line) upper += char(std::toupper(static_cast<unsigned char>(c)));
  // This delay covers only the AT replies; requests are delayed in OnRequest.
  if (m_opt.faults.replyDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(m_opt.faults.replyDelayMs));
  if (upper == "ATE" || upper == "ATE0" || upper == "AT") {
    WriteOut("\r\nOK\r\n");
  } else if (upper == "AT$QCDMG") {
    // OK is written before the switch, so it still goes out as command-mode text.
    WriteOut("\r\nOK\r\n");
    m_packetMode = true;
    m_frame.clear();
    m_stats.modeSwitches++;
  } else {
    WriteOut("\r\nERROR\r\n");
  }
}

void VirtualHandset::OnFrame(std::vector<uint8_t> frame) {
  // Unstuff and check the frame.
  std::vector<uint8_t> p;
  // Stops before the last byte, which is the closing flag. 0x7D escapes the next byte by XOR 0x20,
  // except when that next byte would be the flag itself.
  for (size_t i = 0; i + 1 < frame.size(); ++i) {
    if (frame[i] == 0x7D && i + 2 < frame.size()) p.push_back(uint8_t(frame[++i] ^ 0x20));
    else p.push_back(frame[i]);
  }
  // The CRC runs over the payload and its two check bytes together. Fewer than three bytes means
  // there is no payload, which covers a bare flag.
  if (p.size() < 3 || Crc16(p.data(), p.size()) != kCrcGood) {
    m_stats.badRequests++;
    return;
  }
  // Drops the check bytes so that p[0] is the command.
  p.resize(p.size() - 2);
  if (m_opt.faults.replyDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(m_opt.faults.replyDelayMs));
  switch (p[0]) {
    case 0x0C:  // status
      SendFrame({0x0C, 0x00, 0x01, 0x00});
      break;
    case 0x44:  // back to command mode
      // The reply is sent before m_packetMode changes, so it still goes out as a frame.
      SendFrame({0x44, 0x01});
      m_packetMode = false;
      m_line.clear();
      m_stats.modeSwitches++;
      break;
    default:
      SendFrame({0x13, p[0]});  // command not understood
      break;
  }
}

void VirtualHandset::InstallBasicHandlers() {
  // Three codes are answered here: 0x0100 with 0x0101 and no data, 0x0102 with the description
  // bytes, and 0x0808 with nothing, after saving the state.
  SetHandler(0x0100, [](VirtualHandset&, const Request&, Response& r) { r.code = 0x0101; });
  SetHandler(0x0102, [](VirtualHandset& h, const Request&, Response& r) {
    r.code = 0x0103;
    r.data = h.m_state.description.Wire();
  });
  SetHandler(0x0808, [](VirtualHandset& h, const Request&, Response& r) {
    h.m_stats.ends++;
    h.SaveState();
    r.respond = false;
  });
  // Book handlers are installed last, so any code they also set replaces one above.
  HandsetBook::Install(*this);
}

void VirtualHandset::OnRequest(const Request& req) {
  m_stats.requests++;
  {
    // The log is locked because RequestLog can read it from another thread.
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_log.push_back(req.code);
  }
  Trace("[HANDSET] request 0x%04X, %zu data bytes", req.code, req.data.size());
  Response resp;
  // Codes 0x0100 and 0x0808 are taken without the password. Any other code with a wrong password
  // gets 0x0002, and no handler runs.
  bool open = req.code == 0x0100 || req.code == 0x0808;
  if (!open && req.password != m_state.PackedPassword()) {
    resp.code = 0x0002;  // wrong password
  } else {
    auto it = m_handlers.find(req.code);
    if (it != m_handlers.end()) it->second(*this, req, resp);
    else resp.code = 0x0001;  // not supported
  }
  if (!resp.respond) return;
  // The handler has already run, so a dropped answer still has its effect (0x0808 still saves).
  // Requests that send nothing do not count toward silentFirst.
  if (m_answersDropped < m_opt.faults.silentFirst) {
    m_answersDropped++;
    return;
  }
  if (m_opt.faults.replyDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(m_opt.faults.replyDelayMs));
  SendResponse(resp);
}

void VirtualHandset::SendResponse(const Response& resp) {
  // A response packet is the length (data plus 4), a two-byte marker, the code, the data, and a
  // checksum over the code and data only, not the marker. Code 0x0101 with no data gives 00 04 00
  // 00 01 01 02, sent as *QZRA0*00040000010102 followed by CR LF.
  auto encode = [&](uint16_t marker, uint16_t code, const std::vector<uint8_t>& data, bool corrupt) {
    std::vector<uint8_t> p;
    size_t len = data.size() + 4;
    p.push_back(uint8_t(len >> 8));
    p.push_back(uint8_t(len));
    p.push_back(uint8_t(marker >> 8));
    p.push_back(uint8_t(marker));
    p.push_back(uint8_t(code >> 8));
    p.push_back(uint8_t(code));
    p.insert(p.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (size_t i = 4; i < p.size(); ++i) sum = uint8_t(sum + p[i]);
    p.push_back(corrupt ? uint8_t(sum ^ 0x5A) : sum);
    const char* digits = m_opt.faults.lowercase ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string text;
    // Splits the packet into lines of responsePiece bytes, the first marked 0 and the rest marked
    // 1. With 121, a 300-byte packet gives lines of 121, 121 and 58 bytes.
    for (size_t pos = 0; pos < p.size(); pos += m_opt.responsePiece) {
      text += pos == 0 ? "*QZRA0*" : "*QZRA1*";
      for (size_t i = pos; i < p.size() && i < pos + m_opt.responsePiece; ++i) {
        text += digits[p[i] >> 4];
        text += digits[p[i] & 15];
      }
      text += "\r\n";
    }
    return text;
  };
  std::string out;
  // The extra packet carries the same code with data 01 02 and a correct checksum, and it goes out
  // ahead of the real one in the same write.
  if (m_opt.faults.aaFirst) out += encode(0xAAAA, resp.code, {0x01, 0x02}, false);
  // A negative count corrupts every response; otherwise only the first N are corrupted, counted
  // across calls in m_checksumsCorrupted.
  bool corrupt = m_opt.faults.corruptChecksum < 0 || m_checksumsCorrupted < m_opt.faults.corruptChecksum;
  if (corrupt) m_checksumsCorrupted++;
  out += encode(0x0000, resp.code, resp.data, corrupt);
  m_stats.responses++;
  WriteOut(out);
}

void VirtualHandset::SendFrame(const std::vector<uint8_t>& packet) {
  std::vector<uint8_t> f;
  auto put = [&](uint8_t b) {
    if (b == 0x7E || b == 0x7D) {
      f.push_back(0x7D);
      f.push_back(uint8_t(b ^ 0x20));
    } else {
      f.push_back(b);
    }
  };
  for (uint8_t b : packet) put(b);
  // The check value is the complemented CRC, sent low byte first and escaped like the data. No
  // opening flag is written.
  uint16_t fcs = uint16_t(~Crc16(packet.data(), packet.size()));
  put(uint8_t(fcs));
  put(uint8_t(fcs >> 8));
  f.push_back(0x7E);
  WriteOut(f.data(), f.size());
}

void VirtualHandset::WriteOut(const std::string& text) {
  WriteOut(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void VirtualHandset::WriteOut(const uint8_t* data, size_t n) {
  // The chunk size is shortWrites when set, 16 bytes while pacing so the delay is spread over the
  // answer, and otherwise everything at once.
  size_t step = m_opt.faults.shortWrites > 0 ? size_t(m_opt.faults.shortWrites) : (m_opt.faults.paceLine ? 16 : n);
  size_t done = 0;
  while (done < n) {
    size_t chunk = std::min(step, n - done);
    size_t written = 0;
    while (written < chunk) {
      ssize_t w = ::write(m_master, data + done + written, chunk - written);
      if (w > 0) {
        written += size_t(w);
      } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd pf{m_master, POLLOUT, 0};
        ::poll(&pf, 1, 50);
        if (m_stop.load()) return;
      } else {
        return;
      }
    }
    done += chunk;
    // Each chunk is paced after it is written.
    Pace(chunk);
    if (m_opt.faults.shortWrites > 0 && done < n) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace tw::handset
