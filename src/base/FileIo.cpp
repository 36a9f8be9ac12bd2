/*
 * Wraps Qt file access. ReadWholeFile returns a file's bytes only when its size is within the cap
 * and it was read in full. SaveFileAtomically writes through QSaveFile, so the old file stays in
 * place until commit succeeds.
 */
#include "base/FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tw {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes) {
  out.clear();
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return false;
  qint64 size = f.size();
  // A size over the cap fails before anything is allocated, and a short read clears out, so a
  // false result always leaves it empty.
  if (size < 0 || static_cast<uint64_t>(size) > maxBytes) return false;
  out.resize(static_cast<size_t>(size));
  // An empty file skips the read and gives true with an empty vector.
  qint64 got = size ? f.read(reinterpret_cast<char*>(out.data()), size) : 0;
  if (got != size) {
    out.clear();
    return false;
  }
  return true;
}

bool SaveFileAtomically(const std::string& path, const void* data, size_t size) {
  QSaveFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly)) return false;
  // A zero-size save just commits an empty file; a short write cancels, so the target keeps its
  // old contents.
  if (size && f.write(static_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

bool FileExists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

}  // namespace tw

#include <QDir>

namespace tw {
bool MakeParentFolder(const std::string& path) {
  // mkpath(".") on the parent creates every missing level and also succeeds when the folder
  // already exists.
  return QFileInfo(QString::fromStdString(path)).dir().mkpath(QStringLiteral("."));
}
}  // namespace tw
