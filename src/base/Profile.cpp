/*
 * Keeps settings in an INI file through QSettings, addressing each value as "section/key". Reads
 * take a default that is returned when the key is missing. GetInt also returns the default when
 * the stored text is not an integer. The destructor and Sync both flush pending changes, but only
 * Sync reports whether writing failed.
 */
#include "base/Profile.h"

#include <QSettings>
#include <QString>

#include "base/Home.h"

namespace tw {
namespace {
QString KeyOf(const char* section, const char* key) {
  return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(key);
}
}  // namespace

// An empty path means ProfilePath(), which is joined from the home folder; before a home is set,
// that is the bare file name, relative to the working folder.
Profile::Profile(const std::string& path)
    : m_settings(std::make_unique<QSettings>(QString::fromStdString(path.empty() ? ProfilePath() : path),
                                             QSettings::IniFormat)) {}

Profile::~Profile() { m_settings->sync(); }

int Profile::GetInt(const char* section, const char* key, int defaultValue) const {
  bool ok = false;
  int v = m_settings->value(KeyOf(section, key), defaultValue).toInt(&ok);
  // A stored value such as "abc" makes toInt fail, so the default comes back rather than 0.
  return ok ? v : defaultValue;
}

void Profile::SetInt(const char* section, const char* key, int value) { m_settings->setValue(KeyOf(section, key), value); }

std::string Profile::GetString(const char* section, const char* key, const std::string& defaultValue) const {
  return m_settings->value(KeyOf(section, key), QString::fromStdString(defaultValue)).toString().toStdString();
}

void Profile::SetString(const char* section, const char* key, const std::string& value) {
  m_settings->setValue(KeyOf(section, key), QString::fromStdString(value));
}

bool Profile::Sync() {
  m_settings->sync();
  return m_settings->status() == QSettings::NoError;
}

}  // namespace tw
