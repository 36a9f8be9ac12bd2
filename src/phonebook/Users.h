#pragma once
// The PC's users: "Data/usrGroup.txt" lists their names (one a line, read as
// words); the last chosen user's index is kept in the profile ("LOGIN",
// "UserIndex"). A user's name names their files in "Data".
#include <string>
#include <vector>

#include "base/Ui.h"

namespace tw {

class CUsers {
 public:
  static constexpr size_t kMaxUsers = 100;
  static constexpr size_t kMaxNameLength = 32;

  // Reads the list (names in CP949); a missing file gives an empty list.
  void Load();
  bool Save() const;
  const std::vector<std::string>& Names() const { return m_names; }
  // The index stored as "UserIndex", or -1 when it names no listed user.
  int StoredIndex() const;
  // The login's "선택": a listed name is chosen; a new one is first tried as a
  // file name ("Telvanaworks 오류: L-1" when it cannot be one), then appended.
  // Returns the user's index, or -1.
  int Select(const std::string& nameCp949, IUserInterface& ui);
  // The login's "삭제": asks, then removes the user's phonebook and the name.
  bool Delete(const std::string& nameCp949, IUserInterface& ui);
  // Whether a name can name the user's files.
  static bool UsableAsFileName(const std::string& nameCp949);

 private:
  std::vector<std::string> m_names;
};

}  // namespace tw
