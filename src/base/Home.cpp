/*
 * Chooses the home folder and remembers it in a function-local static string, which the path
 * helpers join with fixed names. ResolveHome prefers the explicit argument, then a non-empty
 * TELVANA_HOME, then the generic data location with "telvanaworks" added. It creates that folder
 * and its three subfolders, and stores the absolute path only when every one of them exists.
 */
#include "base/Home.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <cstdlib>

namespace tw {
namespace {
std::string& Current() {
  static std::string dir;
  return dir;
}
// With no home set, the helpers return the bare name, for example "Data", which is then relative
// to the working folder.
std::string Join(const std::string& a, const char* b) { return a.empty() ? std::string(b) : a + "/" + b; }
}  // namespace

std::string ResolveHome(const std::string& explicitDir) {
  QString dir;
  if (!explicitDir.empty()) {
    dir = QString::fromStdString(explicitDir);
  } else if (const char* env = std::getenv("TELVANA_HOME"); env && *env) {
    dir = QString::fromLocal8Bit(env);
  } else {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // When Qt reports no data location, ~/.local/share is used instead.
    if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
    dir = base + "/telvanaworks";
  }
  QDir d(dir);
  // Any failed mkpath returns an empty string and leaves the previously stored home untouched.
  if (!d.mkpath(".")) return {};
  for (const char* sub : {"Data", "animate", "melody"}) {
    if (!d.mkpath(sub)) return {};
  }
  Current() = d.absolutePath().toStdString();
  return Current();
}

const std::string& HomeDir() { return Current(); }
void SetHomeDir(const std::string& dir) { Current() = dir; }
std::string DataDir() { return Join(Current(), "Data"); }
std::string AnimateDir() { return Join(Current(), "animate"); }
std::string MelodyDir() { return Join(Current(), "melody"); }
std::string ProfilePath() { return Join(Current(), "Telvanaworks.ini"); }

}  // namespace tw
