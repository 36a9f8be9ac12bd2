/*
 * Turns handset melodies into play lists of (play code, delay) entries. LoadHandsetMelody reads
 * and checks a file, ReadNvm1Melody fills a HandsetMelody, and BuildPlayList expands repeat marks
 * and converts each tone and length. PlayCodeForTone, ToneFrequency and MidiNoteForPlayCode then
 * map each entry onto the tone path or the MIDI path.
 */
#include "melody/PlayList.h"

#include <algorithm>

#include "base/FileIo.h"
#include "melody/MelodyTexts.h"

namespace tw::melody {

namespace {
// Indexed by play code minus 82: code 82 reads 392, and code 118 reads 3136.
constexpr int kFrequency[kPlayCodeLast - kPlayCodeFirst + 1] = {
    392,  415,  440,  466,  494,  523,  554,  587,  622,  659,  698,  740,  784,  831,  880,  923,  988,  1047, 1109,
    1175, 1245, 1319, 1397, 1475, 1568, 1661, 1760, 1865, 1976, 2093, 2217, 2349, 2489, 2637, 2794, 2960, 3136};
}

int PlayCodeForTone(uint16_t tone) {
  if (tone == kToneRest) return kPlayRest;
  int pitch = PitchForToneCode(tone);
  if (pitch < 55 || pitch > 91) return -1;
  // Pitch 55 gives play code 82, and pitch 91 gives 118.
  return pitch + 27;
}

int ToneFrequency(int playCode) {
  if (playCode < kPlayCodeFirst || playCode > kPlayCodeLast) return 0;
  return kFrequency[playCode - kPlayCodeFirst];
}

int MidiNoteForPlayCode(int playCode) { return playCode - 15; }

std::vector<PlayEntry> BuildPlayList(const HandsetMelody& melody) {
  const uint32_t tempo = melody.tempoWord ? melody.tempoWord : kDefaultTempoWord;
  std::vector<PlayEntry> list;
  std::vector<size_t> starts;
  // Counts repeat starts dropped past the 100 limit. Their ends are consumed first, so later ends
  // still close the starts that were kept.
  size_t ignoredStarts = 0;
  size_t n = std::min(melody.entries.size(), kMaxLoadedEntries);
  for (size_t i = 0; i < n && list.size() < kMaxPlayEntries; ++i) {
    const HandsetEntry& e = melody.entries[i];
    if (e.tone == kToneRepeatStart) {
      if (starts.size() < kMaxRepeatStarts) starts.push_back(list.size());
      else ++ignoredStarts;
      continue;
    }
    if (e.tone == kToneRepeatEnd) {
      if (ignoredStarts) {
        --ignoredStarts;
      } else if (!starts.empty()) {
        size_t from = starts.back();
        starts.pop_back();
        size_t to = list.size();
        // to is fixed before copying, so copied entries are not copied again: entries A, start, B,
        // C, end give A B C B C. The 126 cap can cut a copy short.
        for (size_t k = from; k < to && list.size() < kMaxPlayEntries; ++k) list.push_back(list[k]);
      }
      continue;
    }
    if (e.tone == kToneIgnored) continue;
    int code = PlayCodeForTone(e.tone);
    if (code < 0) continue;
    // The product is taken in 32 bits: a quarter (1000) at tempo word 120 gives 1000 x 60 / 120 =
    // 500 ms.
    list.push_back({uint16_t(code), uint32_t(e.length) * 60u / tempo});
  }
  list.push_back({kPlayEnd, 0});
  return list;
}

bool LoadHandsetMelody(const std::string& path, std::vector<PlayEntry>& list, IUserInterface& ui,
                       HandsetMelody* melodyOut) {
  // Cleared first, so a failed load leaves the caller an empty list.
  list.clear();
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    ui.MessageBox(kMsgCannotOpen, kLibraryTitle, BoxIcon::Exclamation);
    return false;
  }
  if (!CheckNvm1(bytes.data(), bytes.size(), ui, kLibraryTitle)) return false;
  HandsetMelody melody;
  ReadNvm1Melody(bytes.data(), bytes.size(), melody);
  list = BuildPlayList(melody);
  // The melody is handed out only after the list was built from it.
  if (melodyOut) *melodyOut = std::move(melody);
  return true;
}

}  // namespace tw::melody
