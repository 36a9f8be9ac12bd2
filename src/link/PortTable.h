#pragma once
// The port list: index 0..11 names a serial device of this machine or a device
// path the user gave (the virtual handset's pseudo-terminal, say).
#include <string>
#include <vector>

namespace tw {

struct PortEntry {
  std::string name;         // shown to the user, e.g. "ttyUSB0"
  std::string path;         // device path, e.g. "/dev/ttyUSB0"
  std::string description;  // what the system says of the device
};

class PortTable {
 public:
  static constexpr int kMaxPorts = 12;

  // Collects the machine's serial ports: entries whose description contains
  // "통신 포트" first, then the others; modems left out; at most 12.
  void Scan();
  // Appends a device the user named (or returns its index when already listed);
  // in a full table it replaces the last entry.
  int AddPath(const std::string& path);
  // Finds an entry by its name or its path; -1 when absent.
  int Find(const std::string& nameOrPath) const;
  // Finds by name or path, adding a path that exists as a device; -1 otherwise.
  int Resolve(const std::string& nameOrPath);

  int Count() const { return static_cast<int>(m_entries.size()); }
  const PortEntry& At(int index) const { return m_entries[static_cast<size_t>(index)]; }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  void Clear() { m_entries.clear(); }

  // Orders entries the way the port list shows them (see Scan).
  static void Order(std::vector<PortEntry>& entries);

 private:
  std::vector<PortEntry> m_entries;
};

}  // namespace tw
