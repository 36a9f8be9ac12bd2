#pragma once
// A pseudo-terminal pair for tests: the test plays the far end on the master,
// the code under test opens the slave path as its serial port.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::testing {

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return m_master >= 0; }
  int master() const { return m_master; }
  const std::string& slavePath() const { return m_slavePath; }

  // Writes all bytes to the master side.
  bool Write(const void* data, size_t len);
  bool Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
  // Reads what arrives on the master within timeoutMs (stops after the line is quiet quietMs).
  std::vector<uint8_t> Read(int timeoutMs, int quietMs = 50);
  // The line speed the slave side has set, in bits per second.
  uint32_t SlaveBaud() const;

 private:
  int m_master = -1;
  int m_slaveKeep = -1;  // keeps the slave side alive between opens
  std::string m_slavePath;
};

}  // namespace tw::testing
