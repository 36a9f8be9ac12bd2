#pragma once
// The virtual handset: plays the phone on a pseudo-terminal. Command mode
// takes AT lines (hexadecimal command packets among them), packet mode takes
// framed packets; each mode answers only while the PC's line runs at that
// mode's speed. Its encoder and decoder are its own, independent of the
// program's, so a mistake written on one side shows on the other.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HandsetState.h"

namespace tw::handset {

struct Faults {
  int silentFirst = 0;         // answer none of the first N command packets
  int corruptChecksum = 0;     // corrupt the checksum of the first N responses (-1: all)
  bool aaFirst = false;        // send a packet marked 0xAA before every response
  int shortWrites = 0;         // write responses in pieces of N bytes
  bool lowercase = false;      // lower case hexadecimal in responses
  bool startInPacketMode = false;  // answer only in packet mode until switched
  int replyDelayMs = 0;        // wait before every answer
  bool paceLine = false;       // emulate the line rate (10 bits a byte at the PC's speed)
};

struct Options {
  QString stateFolder;  // empty: defaults only, nothing saved
  uint32_t commandSpeed = 115200;
  uint32_t packetSpeed = 38400;
  size_t responsePiece = 121;  // packet bytes per response line
  Faults faults;
};

// One request packet as the handset decoded it.
struct Request {
  uint16_t password = 0;
  uint16_t code = 0;
  std::vector<uint8_t> data;
};

// The handset's answer: a response code and its data; respond false sends nothing.
struct Response {
  bool respond = true;
  uint16_t code = 0;
  std::vector<uint8_t> data;
};

class VirtualHandset {
 public:
  using Handler = std::function<void(VirtualHandset&, const Request&, Response&)>;

  explicit VirtualHandset(Options options);
  ~VirtualHandset();
  VirtualHandset(const VirtualHandset&) = delete;
  VirtualHandset& operator=(const VirtualHandset&) = delete;

  // Creates the pseudo-terminal; its slave path is what the PC opens.
  bool Open();
  const std::string& Path() const { return m_slavePath; }
  // Runs the handset until Stop (on this thread), or on a thread of its own.
  void Run();
  void Start();
  void Stop();

  HandsetState& State() { return m_state; }
  // Adds or replaces the handler of a command code.
  void SetHandler(uint16_t code, Handler handler) { m_handlers[code] = std::move(handler); }
  Handler GetHandler(uint16_t code) const {
    auto it = m_handlers.find(code);
    return it == m_handlers.end() ? Handler() : it->second;
  }
  void SaveState();

  // What happened, for tests.
  struct Counters {
    std::atomic<int> requests{0};
    std::atomic<int> responses{0};
    std::atomic<int> ignoredForSpeed{0};
    std::atomic<int> modeSwitches{0};
    std::atomic<int> ends{0};
    std::atomic<int> badRequests{0};
  };
  Counters& Stats() { return m_stats; }
  bool InPacketMode() const { return m_packetMode.load(); }
  std::vector<uint16_t> RequestLog();

 private:
  void OnBytes(const uint8_t* data, size_t n);
  void OnCommandLine(const std::string& line);
  void OnFrame(std::vector<uint8_t> frame);
  void OnRequest(const Request& req);
  void SendResponse(const Response& resp);
  void SendFrame(const std::vector<uint8_t>& packet);
  void WriteOut(const std::string& text);
  void WriteOut(const uint8_t* data, size_t n);
  uint32_t PcBaud() const;
  void Pace(size_t bytes);
  void InstallBasicHandlers();

  Options m_opt;
  HandsetState m_state;
  int m_master = -1;
  int m_slaveKeep = -1;
  std::string m_slavePath;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_packetMode{false};
  std::string m_line;
  std::vector<uint8_t> m_request;
  std::vector<uint8_t> m_frame;
  std::map<uint16_t, Handler> m_handlers;
  int m_answersDropped = 0;
  int m_checksumsCorrupted = 0;
  uint64_t m_lineFreeAtUs = 0;
  Counters m_stats;
  std::mutex m_logMutex;
  std::vector<uint16_t> m_log;
};

}  // namespace tw::handset
