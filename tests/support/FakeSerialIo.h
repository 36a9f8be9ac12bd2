#pragma once
// An in-memory serial line: what the code writes is kept, what it reads comes
// from chunks queued in advance (each chunk becomes available on its own, as
// if it arrived in one burst).
#include <cstring>
#include <deque>
#include <vector>

#include "link/SerialIo.h"

namespace tw::testing {

class FakeSerialIo : public SerialIo {
 public:
  std::deque<std::vector<uint8_t>> incoming;
  std::vector<uint8_t> written;
  bool openOk = true;
  bool failQueueQuery = false;

  bool Open(const std::string&) override { return m_open = openOk; }
  void Close() override { m_open = false; }
  bool IsOpen() const override { return m_open; }
  bool GetState(DeviceControlBlock& dcb) override {
    dcb = m_dcb;
    return m_open;
  }
  bool SetState(const DeviceControlBlock& dcb) override {
    m_dcb = dcb;
    return m_open;
  }
  bool GetTimeouts(CommTimeouts& t) override {
    t = m_t;
    return m_open;
  }
  bool SetTimeouts(const CommTimeouts& t) override {
    m_t = t;
    return m_open;
  }
  bool SetDtr(bool) override { return m_open; }
  bool Purge(bool) override {
    incoming.clear();
    return m_open;
  }
  long Write(const uint8_t* data, size_t len) override {
    written.insert(written.end(), data, data + len);
    return static_cast<long>(len);
  }
  long Read(uint8_t* buf, size_t max) override {
    if (incoming.empty()) return 0;
    auto& front = incoming.front();
    size_t n = front.size() < max ? front.size() : max;
    if (n) std::memcpy(buf, front.data(), n);
    front.erase(front.begin(), front.begin() + static_cast<long>(n));
    if (front.empty()) incoming.pop_front();
    return static_cast<long>(n);
  }
  long BytesWaiting() override {
    if (failQueueQuery) return -1;
    return incoming.empty() ? 0 : static_cast<long>(incoming.front().size());
  }

 private:
  bool m_open = false;
  DeviceControlBlock m_dcb;
  CommTimeouts m_t;
};

}  // namespace tw::testing
