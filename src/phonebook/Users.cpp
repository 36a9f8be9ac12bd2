/*
 * Keeps the PC's user names in usrGroup.txt under the data folder and the chosen user's index in
 * the profile. Load reads the file as blank-separated words, each cut to kMaxNameLength bytes,
 * keeping at most kMaxUsers; Save writes one name a line with CRLF endings. Select and Delete both
 * reload the list first, so they act on the file's current contents. A user's name, converted from
 * CP949 to UTF-8, also names their phonebook file, which is why a new name is tried by creating a
 * probe file.
 */
#include "phonebook/Users.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "base/FileIo.h"
#include "base/Home.h"
#include "base/Profile.h"
#include "phonebook/PhoneBook.h"

namespace tw {
namespace {
std::string ListPath() { return DataDir() + "/usrGroup.txt"; }
// The name cut to the list's 32 bytes without splitting a two-byte character.
std::string CutName(const std::string& name) {
  size_t i = 0;
  while (i < name.size()) {
    // A byte from 0x81 up starts a two-byte CP949 character; with 31 bytes taken and a lead byte
    // next, 31 + 2 > 32 ends the name at 31 bytes.
    size_t len = static_cast<unsigned char>(name[i]) >= 0x81 ? 2 : 1;
    if (i + len > CUsers::kMaxNameLength) break;
    i += len;
  }
  // i passes the size by one when the last byte is a lead byte; the min keeps the length within
  // the name.
  return name.substr(0, std::min(i, name.size()));
}
}  // namespace

void CUsers::Load() {
  m_names.clear();
  std::vector<uint8_t> bytes;
  // When the read fails the list stays empty; 1 << 20 bytes is the limit given to the reader.
  if (!ReadWholeFile(ListPath(), bytes, 1 << 20)) return;
  std::string word;
  auto flush = [&] {
    // Runs of blanks give empty words, which are skipped; names past kMaxUsers are dropped.
    if (!word.empty() && m_names.size() < kMaxUsers) m_names.push_back(CutName(word));
    word.clear();
  };
  for (uint8_t c : bytes) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') flush();
    else word += char(c);
  }
  // The last word may end the file without a blank.
  flush();
}

bool CUsers::Save() const {
  std::string text;
  for (const std::string& n : m_names) text += n + "\r\n";
  MakeParentFolder(ListPath());
  return SaveFileAtomically(ListPath(), text.data(), text.size());
}

int CUsers::StoredIndex() const {
  int i = Profile().GetInt("LOGIN", "UserIndex", -1);
  // An index beyond a list that has since shrunk counts as no choice.
  return i >= 0 && i < static_cast<int>(m_names.size()) ? i : -1;
}

bool CUsers::UsableAsFileName(const std::string& name) {
  // "." and ".." name folders, not files.
  if (name.empty() || name == "." || name == "..") return false;
  // Characters no file name may hold here or on the other systems the files
  // travel to, and blanks, which would split the name in the user list.
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == ' ' || std::string("\\/:*?\"<>|").find(c) != std::string::npos) return false;
  }
  // Try it: create a file of that name and remove it again.
  QDir().mkpath(QString::fromStdString(DataDir()));
  // The probe uses the cut name, the one Select stores, with a ".tmp" ending.
  QString probe = QString::fromStdString(DataDir()) + QLatin1Char('/') +
                  QString::fromStdString(Cp949ToUtf8(CutName(name))) + QStringLiteral(".tmp");
  QFile f(probe);
  // An existing file of that name shows the name is usable; it is left untouched.
  if (f.exists()) return true;
  // A name whose file cannot be created is refused; a created probe is removed at once.
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.close();
  f.remove();
  return true;
}

int CUsers::Select(const std::string& nameCp949, IUserInterface& ui) {
  Load();
  for (size_t i = 0; i < m_names.size(); ++i) {
    // A listed name only updates the stored index; the list file is not rewritten.
    if (m_names[i] == nameCp949) {
      Profile p;
      p.SetInt("LOGIN", "UserIndex", static_cast<int>(i));
      return static_cast<int>(i);
    }
  }
  if (!UsableAsFileName(nameCp949)) {
    ui.MessageBox("사용자 이름이 잘못되었습니다", "Telvanaworks 오류: L-1", BoxIcon::Stop);
    return -1;
  }
  if (m_names.size() >= kMaxUsers) return -1;
  m_names.push_back(CutName(nameCp949));
  // When the list cannot be written -1 is returned and the stored index stays, though the name
  // remains in m_names until the next Load.
  if (!Save()) return -1;
  int index = static_cast<int>(m_names.size()) - 1;
  Profile p;
  p.SetInt("LOGIN", "UserIndex", index);
  return index;
}

bool CUsers::Delete(const std::string& nameCp949, IUserInterface& ui) {
  Load();
  auto it = std::find(m_names.begin(), m_names.end(), nameCp949);
  if (it == m_names.end()) return false;
  if (ui.MessageBox("사용자 이름을 삭제하시겠습니까?", "사용자 삭제 확인", BoxIcon::Question, BoxButtons::YesNo) != kIdYes)
    return false;
  // The phonebook file is removed before the name; the result of the removal is not checked.
  QFile::remove(QString::fromStdString(CPhoneBook::PathFor(Cp949ToUtf8(nameCp949))));
  m_names.erase(it);
  return Save();
}

}  // namespace tw
