/*
 * Sends opening and saving of a melody to the SMF, MA1 or NVM1 code by the uppercased end of the
 * path; a "PCM" collection is read whole and the caller's chooser picks one melody. Open loads
 * into a scratch score, so the caller's score changes only on success, and then titles it from the
 * file name. Save writes a copy that carries the new title and updates the caller's title only
 * when the writer succeeds.
 */
#include "melody/MelodyFiles.h"

#include <QFileInfo>
#include <QString>

#include "base/FileIo.h"
#include "melody/Ma1File.h"
#include "melody/MelodyTexts.h"
#include "melody/Nvm1File.h"
#include "melody/SmfFile.h"

namespace tw::melody {

namespace {

// Only the path is uppercased, so the suffix must already be uppercase: "song.ma1" matches "MA1".
bool EndsWith(const std::string& path, const char* suffix) {
  QString p = QString::fromStdString(path).toUpper();
  return p.endsWith(QString::fromLatin1(suffix));
}

}  // namespace

std::string BaseTitle(const std::string& path) {
  QFileInfo info(QString::fromStdString(path));
  QString name = info.fileName();
  int dot = name.lastIndexOf(QLatin1Char('.'));
  // dot > 0 keeps a name that starts with its only dot, such as ".mid", whole instead of giving an
  // empty title; "song.v2.mid" gives "song.v2".
  if (dot > 0) name.truncate(dot);
  return name.toStdString();
}

bool Open(const std::string& path, Score& score, IUserInterface& ui, const CollectionChooser& choose) {
  Score loaded;
  bool ok = false;
  if (EndsWith(path, "MID")) {
    ok = LoadSmf(path, loaded, ui);
  } else if (EndsWith(path, "MA1")) {
    ok = LoadMa1(path, loaded, ui);
  } else if (EndsWith(path, "NVM1")) {
    ok = LoadNvm1(path, loaded, ui);
  } else if (EndsWith(path, "PCM")) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
      ui.MessageBox(kMsgCannotOpen, kEditorTitle, BoxIcon::Exclamation);
      return false;
    }
    std::vector<HandsetMelody> melodies;
    // A collection with no melodies is reported the same way as an unreadable one.
    if (!ReadCollection(bytes.data(), bytes.size(), melodies) || melodies.empty()) {
      ui.MessageBox(kMsgFileSize, kEditorTitle, BoxIcon::Exclamation);
      return false;
    }
    std::vector<std::string> titles;
    for (const auto& m : melodies) titles.push_back(m.title);
    // Without a chooser the first melody is taken; a chooser's -1 or out-of-range index fails the
    // range check and returns false with no message.
    int index = choose ? choose(titles) : 0;
    if (index < 0 || size_t(index) >= melodies.size()) return false;
    HandsetMelodyToScore(melodies[size_t(index)], loaded);
    ok = true;
  } else {
    ui.MessageBox(kMsgUnknownFormat, kEditorTitle, BoxIcon::Exclamation);
    return false;
  }
  if (!ok) return false;
  // The title always comes from the file name and overwrites whatever the loader set.
  loaded.title = BaseTitle(path);
  score = std::move(loaded);
  return true;
}

bool Save(Score& score, const std::string& path, IUserInterface& ui) {
  std::string title = BaseTitle(path);
  // A copy is written so that a failed save leaves the caller's title as it was; it is updated
  // below only when ok.
  Score named = score;
  named.title = title;
  bool ok;
  if (EndsWith(path, ".MID")) ok = SaveSmf(named, path, ui);
  else if (EndsWith(path, ".MA1")) ok = SaveMa1(named, path, ui);
  else if (EndsWith(path, ".NVM1")) ok = SaveNvm1(named, path, ui);
  else {
    ui.MessageBox(kMsgUnknownFormat, kEditorTitle, BoxIcon::Exclamation);
    return false;
  }
  if (ok) score.title = title;
  return ok;
}

}  // namespace tw::melody
