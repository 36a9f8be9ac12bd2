#pragma once
// The NVM1 file (".nvm1"): a monophonic tone list for the handset's tone
// player, laid out as a melody collection (".pcm") that holds one melody.
// Little-endian.
//
// Signature: the writer puts the 32-byte text header "DA Rezera Dodi - DA
// Zivuriv", 0x1A, zero padding at the start; files that came from elsewhere
// begin with "PC M". Both are handset melody files: the checks accept either
// signature, so the program plays the files it writes as well as the others.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Ui.h"
#include "melody/Score.h"

namespace tw::melody {

inline constexpr char kNvm1HeaderText[] = "DA Rezera Dodi - DA Zivuriv";
inline constexpr char kPcmSignature[] = "PC M";
inline constexpr size_t kCollectionHeaderSize = 100;
inline constexpr size_t kMelodyRecordHeaderSize = 28;
inline constexpr size_t kNvm1FixedSize = kCollectionHeaderSize + kMelodyRecordHeaderSize;  // 128

// Tone codes besides notes.
inline constexpr uint16_t kToneRest = 0xB0;
inline constexpr uint16_t kToneRepeatStart = 0xB1;
inline constexpr uint16_t kToneRepeatEnd = 0xB2;
inline constexpr uint16_t kToneIgnored = 0xB4;
inline constexpr uint16_t kToneOutOfRange = 0x57;  // what a pitch outside 55..91 is written as

struct HandsetEntry {
  uint16_t length = 0;  // quarter = 1000
  uint16_t tone = 0;
};

struct HandsetMelody {
  std::string title;  // code page 949, up to 16 bytes
  uint16_t tempoWord = 0;  // quarter notes per minute
  uint16_t keyCode = 0;
  uint32_t runCount = 0;
  std::vector<HandsetEntry> entries;
};

// Tone code of a pitch: (octave - 2) << 4 | semitone for 55..91, else 0x57.
uint16_t ToneCodeForPitch(int pitch);
// Pitch of a note tone code, -1 when it is not one.
int PitchForToneCode(uint16_t tone);
// NVM1 length of a note or rest symbol (quarter = 1000).
uint16_t Nvm1Length(ScoreSymbol symbol);
// 2, plus 2 for each neighbouring pair whose lengths differ, 1 for each equal pair.
uint32_t RunCount(const std::vector<HandsetEntry>& entries);

// Writes track 1 of the score as a collection of one melody.
void EncodeNvm1(const Score& score, std::vector<uint8_t>& out, IUserInterface* ui);
bool SaveNvm1(const Score& score, const std::string& path, IUserInterface& ui);

// The checks of a handset melody file: a signature ("PC M" or our text
// header), else "NVM1 파일이 아님니다."; a size of 128 + 4 x (entry count at
// offset 120), else "FilesizeError". Boxes carry the given title.
bool CheckNvm1(const uint8_t* data, size_t size, IUserInterface& ui, const char* title);
// Reads the one melody of a checked NVM1 file.
void ReadNvm1Melody(const uint8_t* data, size_t size, HandsetMelody& melody);
// Reads every melody record of a collection; false when a record runs past
// the end of the data (the melodies before it are kept).
bool ReadCollection(const uint8_t* data, size_t size, std::vector<HandsetMelody>& melodies);

// Rebuilds a score (track 1) from a handset melody; repeat marks are dropped.
void HandsetMelodyToScore(const HandsetMelody& melody, Score& score);
// Reads, checks and imports an NVM1 file into the editor's score.
bool LoadNvm1(const std::string& path, Score& score, IUserInterface& ui);

}  // namespace tw::melody
