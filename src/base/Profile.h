#pragma once
// The application profile: sections and values as the program has always
// kept them ("General", "LOGIN"/"UserIndex", "CABLE-CONNECT"/"PortIndex",
// "AIR-TELVANAWORKS"/...), in an INI file in the home folder.
#include <memory>
#include <string>

class QSettings;

namespace tw {

class Profile {
 public:
  // Opens the profile at path; an empty path opens ProfilePath() of the home folder.
  explicit Profile(const std::string& path = {});
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  int GetInt(const char* section, const char* key, int defaultValue) const;
  void SetInt(const char* section, const char* key, int value);
  std::string GetString(const char* section, const char* key, const std::string& defaultValue) const;
  void SetString(const char* section, const char* key, const std::string& value);
  // Writes pending changes to the file.
  bool Sync();

 private:
  std::unique_ptr<QSettings> m_settings;
};

}  // namespace tw
