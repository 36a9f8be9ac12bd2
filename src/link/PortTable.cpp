/*
 * Builds and looks up the port list. Scan reads the system's serial ports through Qt, and Order
 * filters, groups and caps them. Find, AddPath and Resolve turn a user's name or path into an
 * index, adding device paths on demand. Indices hold only until the next Scan, AddPath or Clear.
 */
#include "link/PortTable.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

namespace tw {
namespace {
// A port counts as a modem when its description contains "modem" in any letter case, or the Korean
// text below.
bool IsModem(const PortEntry& e) {
  QString d = QString::fromStdString(e.description);
  return d.contains("modem", Qt::CaseInsensitive) || d.contains(QString::fromUtf8("모뎀"));
}
}  // namespace

void PortTable::Order(std::vector<PortEntry>& entries) {
  entries.erase(std::remove_if(entries.begin(), entries.end(), IsModem), entries.end());
  // stable_partition keeps the system's order within each of the two groups.
  std::stable_partition(entries.begin(), entries.end(), [](const PortEntry& e) {
    return e.description.find("통신 포트") != std::string::npos;
  });
  if (entries.size() > static_cast<size_t>(kMaxPorts)) entries.resize(kMaxPorts);
}

void PortTable::Scan() {
  std::vector<PortEntry> found;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    found.push_back({info.portName().toStdString(), info.systemLocation().toStdString(),
                     info.description().toStdString()});
  }
  Order(found);
  m_entries = std::move(found);
}

int PortTable::Find(const std::string& nameOrPath) const {
  for (int i = 0; i < Count(); ++i) {
    if (m_entries[size_t(i)].name == nameOrPath || m_entries[size_t(i)].path == nameOrPath) return i;
  }
  return -1;
}

int PortTable::AddPath(const std::string& path) {
  int at = Find(path);
  if (at >= 0) return at;
  // A device the user names always gets a place: in a full table it takes the last one.
  if (Count() >= kMaxPorts) m_entries.pop_back();
  QFileInfo fi(QString::fromStdString(path));
  m_entries.push_back({fi.fileName().toStdString(), path, "device " + path});
  return Count() - 1;
}

int PortTable::Resolve(const std::string& nameOrPath) {
  int at = Find(nameOrPath);
  if (at >= 0) return at;
  // Only absolute paths that exist on disk are added; a plain unknown name gives -1.
  if (!nameOrPath.empty() && nameOrPath[0] == '/' && QFileInfo::exists(QString::fromStdString(nameOrPath)))
    return AddPath(nameOrPath);
  return -1;
}

}  // namespace tw
