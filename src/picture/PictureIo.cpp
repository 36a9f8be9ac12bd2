#include "picture/PictureIo.h"

#include <QFileInfo>

#include "base/FileIo.h"
#include "base/Trace.h"
#include "picture/PictureModel.h"

namespace tw::picture {

int ReadPictureFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes) {
  if (!ReadWholeFile(path, out, maxBytes)) return kPicOpenFailed;
  return kPicOk;
}

int SavePictureFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // A failed save leaves the old file whole instead of a torn or empty one.
  if (SaveFileAtomically(path, bytes)) return kPicOk;
  const QFileInfo dir(QFileInfo(QString::fromStdString(path)).absolutePath());
  Trace("[MAN] saving %s failed\n", path.c_str());
  return dir.isDir() && dir.isWritable() ? kPicWriteFailed : kPicCreateFailed;
}

}  // namespace tw::picture
