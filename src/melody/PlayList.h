#pragma once
// Handset melodies as play lists: (play code, delay in milliseconds) entries
// for the tone path and the MIDI path.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Ui.h"
#include "melody/Nvm1File.h"

namespace tw::melody {

// Play codes: 82..118 the semitones G4..G7 of the tone path, 135 a rest, 138
// the end of a list.
inline constexpr uint16_t kPlayCodeFirst = 82;
inline constexpr uint16_t kPlayCodeLast = 118;
inline constexpr uint16_t kPlayRest = 135;
inline constexpr uint16_t kPlayEnd = 138;
inline constexpr size_t kMaxPlayEntries = 126;
inline constexpr size_t kMaxLoadedEntries = 1024;
inline constexpr size_t kMaxRepeatStarts = 100;
// A tempo word of 0 would divide by zero: such a file plays at 30 quarter
// notes per minute, the default tempo number 120 / 4.
inline constexpr uint16_t kDefaultTempoWord = 30;

struct PlayEntry {
  uint16_t code = kPlayEnd;
  uint32_t delayMs = 0;
};

// 0x27..0x2B -> 82..86, 0x30..0x3B -> 87..98, 0x40..0x4B -> 99..110,
// 0x50..0x57 -> 111..118, 0xB0 -> 135; -1 for every other code.
int PlayCodeForTone(uint16_t tone);
// Tone-path frequency of a play code (0 when it is not a note).
int ToneFrequency(int playCode);
// The MIDI note the MIDI path sends for a play code: the note the tone path
// sounds (play code 82 = 392 Hz = MIDI 67), so both paths agree.
int MidiNoteForPlayCode(int playCode);

// Builds the play list of a melody: the first 1024 entries are read; 0xB1
// and 0xB2 mark a section that plays twice (sections nest; at most 100 open
// starts, further marks are ignored); 0xB4 and codes without a play code are
// dropped; delay = length x 60 / tempo word. At most 126 entries, then
// (138, 0).
std::vector<PlayEntry> BuildPlayList(const HandsetMelody& melody);
// Reads and checks an NVM1 file (titles "나만의 멜로디") and builds its list.
bool LoadHandsetMelody(const std::string& path, std::vector<PlayEntry>& list, IUserInterface& ui,
                       HandsetMelody* melody = nullptr);

}  // namespace tw::melody
