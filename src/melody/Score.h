#pragma once
// The melody score: four tracks of staff-notation items, a key signature, a
// tempo and a title, and the rules that turn a staff position into a MIDI note.
// No widget code: the editor window shows and edits this model.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Ui.h"

namespace tw::melody {

inline constexpr int kTrackCount = 4;
inline constexpr int kMaxItems = 100000;
inline constexpr int kLowestNotePosition = 28;  // a note placed lower is stored here
inline constexpr int kRestPosition = 7;
inline constexpr int kLastPosition = 34;  // D2, the lowest step the position rule knows
inline constexpr int kDefaultTempoNumber = 120;

// Length classes of notes and rests.
enum LengthClass : int32_t { kWhole = 0, kHalf, kQuarter, kEighth, kSixteenth, kThirtySecond };
inline constexpr int kLengthClasses = 6;
// Item kinds: 0..5 notes of the six lengths, 6..11 rests of the same lengths.
inline constexpr int32_t kFirstRestKind = 6;
inline bool IsNoteKind(int32_t kind) { return kind >= 0 && kind < kFirstRestKind; }
inline bool IsRestKind(int32_t kind) { return kind >= kFirstRestKind && kind < 2 * kFirstRestKind; }

// One score item: eight signed 32-bit fields, in this order.
struct ScoreItem {
  int32_t kind = kQuarter;
  int32_t position = kRestPosition;  // staff position, 0 = highest
  int32_t width = 0;                 // pixels: length-class width, half again when dotted
  int32_t sharp = 0;
  int32_t natural = 0;
  int32_t flat = 0;
  int32_t dotted = 0;
  int32_t instrument = 0;  // General MIDI program in force for the item
};
static_assert(sizeof(ScoreItem) == 32, "a score item is eight 32-bit integers");

struct Track {
  std::vector<ScoreItem> items;
  int32_t instrument = 0;  // program in force for new items
};

struct Score {
  std::array<Track, kTrackCount> tracks;
  int32_t key = 0;           // -7..+7: sharps, negative = flats
  int32_t tempo = 500000;    // microseconds per sixteenth note
  std::string title;         // the file's base name, UTF-8 (files carry it in code page 949)
};

// Tempo number (sixteenth notes per minute) <-> tempo, integer divisions.
int32_t TempoNumber(int32_t tempo);
int32_t TempoFromNumber(int32_t number);

// Horizontal space of an item of the length class, in pixels.
int32_t LengthWidth(int lengthClass, bool dotted);

// Builds an item by the insertion rules: notes below position 28 are stored
// at 28, rests sit at 7 and carry no accidentals.
ScoreItem MakeItem(int32_t kind, int32_t position, bool dotted, bool sharp, bool natural, bool flat,
                   int32_t instrument);
// Inserts at index (clamped to the track's end); the items behind move up.
// At index 100000 or beyond, or in a full track, shows "MaxItem 초과" and
// returns false.
bool InsertItem(Score& score, int track, int index, const ScoreItem& item, IUserInterface& ui);

// The symbol stream that conversion, playback and saving read.
enum class ScoreSymbol : int32_t {
  NoteWhole = 0, NoteHalf, NoteQuarter, NoteEighth, NoteSixteenth, NoteThirtySecond,
  NoteWholeDotted, NoteHalfDotted, NoteQuarterDotted, NoteEighthDotted, NoteSixteenthDotted,
  NoteThirtySecondDotted,
  RestWhole, RestHalf, RestQuarter, RestEighth, RestSixteenth, RestThirtySecond,
  RestWholeDotted, RestHalfDotted, RestQuarterDotted, RestEighthDotted, RestSixteenthDotted,
  RestThirtySecondDotted,
  Sharp, Flat, Natural, InstrumentChange,
};
inline bool IsNote(ScoreSymbol s) { return int32_t(s) < 12; }
inline bool IsRest(ScoreSymbol s) { return int32_t(s) >= 12 && int32_t(s) < 24; }
inline bool IsDotted(ScoreSymbol s) { return (int32_t(s) % 12) >= 6 && int32_t(s) < 24; }
inline int SymbolLength(ScoreSymbol s) { return int32_t(s) % 6; }  // notes and rests only
ScoreSymbol NoteSymbol(int lengthClass, bool dotted, bool rest);

struct SymbolEntry {
  ScoreSymbol symbol;
  int32_t position = 0;  // notes
  int32_t program = 0;   // InstrumentChange
};

struct SymbolStreams {
  std::array<std::vector<SymbolEntry>, kTrackCount> tracks;
  std::array<int32_t, kTrackCount> firstProgram{};
  std::array<bool, kTrackCount> hasNotes{};
};

// Reads the score as symbol streams: an InstrumentChange where an item's
// instrument differs from the item before it, then the one accidental of a
// note (flat over natural over sharp), then the note or rest. A melody uses at
// most four instruments: the fifth shows the message once (when ui is given)
// and the track keeps its previous instrument.
SymbolStreams BuildSymbols(const Score& score, IUserInterface* ui);

// Staff position to pitch. Position p counts diatonic steps down from C7 (96);
// the key signature applies to every step.
int StepPitch(int position, int key);
enum class Accidental { None, Sharp, Flat, Natural };
// sharp +1, flat -1, natural -1 in a sharp key, +1 in a flat key, 0 in C major.
int AccidentalOffset(Accidental accidental, int key);
// The MA1 and SMF writers move positions 0..27 down an octave first; 28 stays.
inline int ShiftedPosition(int position) { return position <= 27 ? position + 7 : position; }
// The pitch the file writers use: the position rule with the accidental,
// shifted an octave down (MA1, SMF) or not (NVM1).
int WrittenPitch(int position, int key, Accidental accidental, bool shifted);
// Finds the staff position (0..28) and accidental that WrittenPitch maps to
// pitch, preferring no accidental, then sharp, flat, natural; false when no
// position reaches it (the nearest step is given then).
bool PositionForPitch(int pitch, int key, bool shifted, int32_t& position, Accidental& accidental);
// The same answers for every MIDI pitch of one key, worked out once.
class PitchLookup {
 public:
  PitchLookup(int key, bool shifted);
  bool Find(int pitch, int32_t& position, Accidental& accidental) const;

 private:
  struct Entry {
    int8_t position = 0;
    Accidental accidental = Accidental::None;
    bool exact = false;
  };
  Entry m_entries[128];
};
// Accidental fields of an item.
Accidental ItemAccidental(const ScoreItem& item);
void SetItemAccidental(ScoreItem& item, Accidental accidental);

// NVM1 key codes by key -7..+7 and back (an unknown code reads as C major).
int KeyCode(int key);
int KeyFromCode(int code);

}  // namespace tw::melody
