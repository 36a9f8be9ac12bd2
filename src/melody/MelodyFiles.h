#pragma once
// Opening and saving a melody by its file name: the save dialog's extension
// picks the writer (".mid" SMF, ".ma1" MA1, ".nvm1" NVM1); the opener looks at
// the last letters of the name ("MID", "MA1", "PCM", "NVM1").
#include <functional>
#include <string>
#include <vector>

#include "base/Ui.h"
#include "melody/Score.h"

namespace tw::melody {

// The file name without folder and extension.
std::string BaseTitle(const std::string& path);

// Chooses one melody of a collection by its titles (code page 949); returns
// its index, or -1 to cancel. Without a chooser the first melody is loaded.
using CollectionChooser = std::function<int(const std::vector<std::string>& titles)>;

// Opens the file into the score and sets its title. Returns false (message
// shown) when the file cannot be opened, is of an unknown kind ("알수없는
// 형식입니다.") or fails its checks.
bool Open(const std::string& path, Score& score, IUserInterface& ui, const CollectionChooser& choose = {});
// Saves by extension; the score's title becomes the file's base name.
bool Save(Score& score, const std::string& path, IUserInterface& ui);

}  // namespace tw::melody
