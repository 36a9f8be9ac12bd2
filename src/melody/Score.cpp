/*
 * Holds the rules of the score model. MakeItem and InsertItem keep items inside their ranges.
 * BuildSymbols turns the four tracks into symbol streams for the writers and shares one budget of
 * four programs among them. StepPitch, AccidentalOffset and WrittenPitch map a staff position to a
 * MIDI pitch, PitchLookup inverts that map once per key, and KeyCode converts keys to NVM1 codes
 * and back.
 */
#include "melody/Score.h"

#include <algorithm>
#include <cstdlib>

#include "melody/MelodyTexts.h"

namespace tw::melody {

// Each direction divides 60000000 by the other value: tempo 500000 gives 120, and 120 gives
// 500000. Zero or negative input falls back to 120.
int32_t TempoNumber(int32_t tempo) { return tempo > 0 ? int32_t(60000000 / tempo) : kDefaultTempoNumber; }
int32_t TempoFromNumber(int32_t number) { return number > 0 ? int32_t(60000000 / number) : 60000000 / kDefaultTempoNumber; }

int32_t LengthWidth(int lengthClass, bool dotted) {
  // Sixteenths and thirty-seconds share 16 pixels; a dotted whole is 40 + 20 = 60.
  static constexpr int32_t kWidths[kLengthClasses] = {40, 32, 24, 20, 16, 16};
  int32_t w = kWidths[std::clamp(lengthClass, 0, kLengthClasses - 1)];
  return dotted ? w + w / 2 : w;
}

ScoreItem MakeItem(int32_t kind, int32_t position, bool dotted, bool sharp, bool natural, bool flat,
                   int32_t instrument) {
  ScoreItem it;
  // Kinds are clamped to 0..11, so kind % 6 is always a length class.
  it.kind = std::clamp(kind, 0, 2 * kFirstRestKind - 1);
  it.dotted = dotted ? 1 : 0;
  it.width = LengthWidth(it.kind % kFirstRestKind, dotted);
  it.instrument = std::clamp(instrument, 0, 127);
  if (IsRestKind(it.kind)) {
    it.position = kRestPosition;
  } else {
    it.position = std::clamp(position, 0, kLowestNotePosition);
    it.sharp = sharp ? 1 : 0;
    it.natural = natural ? 1 : 0;
    it.flat = flat ? 1 : 0;
  }
  return it;
}

bool InsertItem(Score& score, int track, int index, const ScoreItem& item, IUserInterface& ui) {
  if (track < 0 || track >= kTrackCount) return false;
  auto& items = score.tracks[size_t(track)].items;
  // An index of 100000 or more is refused even when the track has room; a negative index inserts
  // at the front.
  if (index >= kMaxItems || items.size() >= size_t(kMaxItems)) {
    ui.MessageBox(kMsgMaxItem, kEditorTitle, BoxIcon::Exclamation);
    return false;
  }
  size_t at = index < 0 ? 0 : std::min(size_t(index), items.size());
  ScoreItem copy = item;
  if (IsRestKind(copy.kind)) copy.sharp = copy.natural = copy.flat = 0;
  items.insert(items.begin() + std::ptrdiff_t(at), copy);
  return true;
}

ScoreSymbol NoteSymbol(int lengthClass, bool dotted, bool rest) {
  // Dotted adds 6 and rest adds 12: a dotted eighth rest is 3 + 6 + 12 = 21, which is
  // RestEighthDotted.
  int v = std::clamp(lengthClass, 0, kLengthClasses - 1) + (dotted ? 6 : 0) + (rest ? 12 : 0);
  return ScoreSymbol(v);
}

SymbolStreams BuildSymbols(const Score& score, IUserInterface* ui) {
  SymbolStreams out;
  std::vector<int32_t> used;  // distinct programs of the melody, at most four
  bool warned = false;
  // One budget serves all four tracks, and the message is shown at most once per call.
  auto admit = [&](int32_t program) {
    if (std::find(used.begin(), used.end(), program) != used.end()) return true;
    if (used.size() < 4) {
      used.push_back(program);
      return true;
    }
    if (!warned && ui) ui->MessageBox(kMsgTooManyInstruments, kEditorTitle, BoxIcon::Exclamation);
    warned = true;
    return false;
  };
  for (int t = 0; t < kTrackCount; ++t) {
    const Track& track = score.tracks[size_t(t)];
    auto& stream = out.tracks[size_t(t)];
    stream.reserve(track.items.size() + 8);
    // A track's first program is the one of its first item, or the track's instrument when it has
    // no items.
    int32_t current = track.items.empty() ? track.instrument : track.items.front().instrument;
    current = std::clamp(current, 0, 127);
    // A rejected first program falls back to the first admitted one, which exists because a
    // rejection needs four programs already in use.
    if (!admit(current)) current = used.front();
    out.firstProgram[size_t(t)] = current;
    int32_t previousItemProgram = current;
    for (size_t i = 0; i < track.items.size(); ++i) {
      const ScoreItem& it = track.items[i];
      int32_t program = std::clamp(it.instrument, 0, 127);
      // Compared with the previous item rather than with current, so a rejected program is tried
      // only where it first appears: with programs 0, 5, 5 and 5 refused, 5 is tried once.
      if (i > 0 && program != previousItemProgram && program != current) {
        if (admit(program)) {
          current = program;
          stream.push_back({ScoreSymbol::InstrumentChange, 0, program});
        }
      }
      previousItemProgram = program;
      bool rest = IsRestKind(it.kind);
      // An invalid kind gives no symbol but has still set previousItemProgram.
      if (!rest && !IsNoteKind(it.kind)) continue;  // not an item kind: skipped
      if (!rest) {
        Accidental a = ItemAccidental(it);
        if (a == Accidental::Flat) stream.push_back({ScoreSymbol::Flat});
        if (a == Accidental::Natural) stream.push_back({ScoreSymbol::Natural});
        if (a == Accidental::Sharp) stream.push_back({ScoreSymbol::Sharp});
        out.hasNotes[size_t(t)] = true;
      }
      stream.push_back({NoteSymbol(it.kind % kFirstRestKind, it.dotted != 0, rest),
                        rest ? kRestPosition : std::clamp(it.position, 0, kLowestNotePosition), 0});
    }
  }
  return out;
}

namespace {

// Diatonic letters C D E F G A B as 0..6 and their semitones above C.
constexpr int kLetterSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F

// Sharps apply to the first key letters of F C G D A E B, and flats to the first -key letters of B
// E A D G C F: key 2 raises F and C.
int KeyShift(int letter, int key) {
  if (key > 0) {
    for (int i = 0; i < std::min(key, 7); ++i)
      if (kSharpOrder[i] == letter) return 1;
  } else if (key < 0) {
    for (int i = 0; i < std::min(-key, 7); ++i)
      if (kFlatOrder[i] == letter) return -1;
  }
  return 0;
}

}  // namespace

int StepPitch(int position, int key) {
  int p = std::clamp(position, 0, kLastPosition);
  // Position 0 gives 96. Position 4 in key +1 is F raised, 84 + 5 + 1 = 90. Position 34 gives D2,
  // 36 + 2 = 38.
  int diatonic = 49 - p;  // C7 is the 49th diatonic step above C-1
  int octave = diatonic / 7;
  int letter = diatonic % 7;
  return 12 * (octave + 1) + kLetterSemitone[letter] + KeyShift(letter, std::clamp(key, -7, 7));
}

int AccidentalOffset(Accidental accidental, int key) {
  switch (accidental) {
    case Accidental::Sharp: return 1;
    case Accidental::Flat: return -1;
    // The natural depends only on the sign of the key, not on whether this letter is in the
    // signature.
    case Accidental::Natural: return key > 0 ? -1 : key < 0 ? 1 : 0;
    case Accidental::None: break;
  }
  return 0;
}

int WrittenPitch(int position, int key, Accidental accidental, bool shifted) {
  int p = shifted ? ShiftedPosition(position) : position;
  return StepPitch(p, key) + AccidentalOffset(accidental, key);
}

// The order of the passes sets the preference. The first hit for a pitch is kept, so no accidental
// wins over sharp, flat and natural. Within one accidental, the smallest position, which is
// highest on the staff, wins.
PitchLookup::PitchLookup(int key, bool shifted) {
  static constexpr Accidental kTry[4] = {Accidental::None, Accidental::Sharp, Accidental::Flat, Accidental::Natural};
  for (Accidental a : kTry)
    for (int p = 0; p <= kLowestNotePosition; ++p) {
      int pitch = WrittenPitch(p, key, a, shifted);
      if (pitch < 0 || pitch > 127 || m_entries[pitch].exact) continue;
      m_entries[pitch] = {int8_t(p), a, true};
    }
  // Out of reach: the nearest step without an accidental.
  for (int pitch = 0; pitch < 128; ++pitch) {
    if (m_entries[pitch].exact) continue;
    int best = 0;
    // Strict < keeps the earlier position when two steps are equally near.
    for (int p = 1; p <= kLowestNotePosition; ++p)
      if (std::abs(WrittenPitch(p, key, Accidental::None, shifted) - pitch) <
          std::abs(WrittenPitch(best, key, Accidental::None, shifted) - pitch))
        best = p;
    m_entries[pitch] = {int8_t(best), Accidental::None, false};
  }
}

bool PitchLookup::Find(int pitch, int32_t& position, Accidental& accidental) const {
  const Entry& e = m_entries[std::clamp(pitch, 0, 127)];
  position = e.position;
  accidental = e.accidental;
  // An out-of-range pitch reads the clamped entry but always reports false.
  return e.exact && pitch >= 0 && pitch <= 127;
}

bool PositionForPitch(int pitch, int key, bool shifted, int32_t& position, Accidental& accidental) {
  // Builds a whole 128-entry table for one answer; DecodeSmf keeps one PitchLookup per track
  // instead.
  return PitchLookup(key, shifted).Find(pitch, position, accidental);
}

Accidental ItemAccidental(const ScoreItem& item) {
  if (item.flat) return Accidental::Flat;
  if (item.natural) return Accidental::Natural;
  if (item.sharp) return Accidental::Sharp;
  return Accidental::None;
}

void SetItemAccidental(ScoreItem& item, Accidental accidental) {
  // All three flags are written, so at most one of them stays set.
  item.sharp = accidental == Accidental::Sharp;
  item.flat = accidental == Accidental::Flat;
  item.natural = accidental == Accidental::Natural;
}

namespace {
constexpr int kKeyCodes[15] = {17, 9, 2, 12, 5, 15, 7, 0, 10, 3, 13, 6, 16, 8, 1};
}

int KeyCode(int key) { return kKeyCodes[std::clamp(key, -7, 7) + 7]; }

// Searches the same table, and its 15 codes are distinct, so KeyFromCode(KeyCode(k)) gives k for
// every k in -7..7.
int KeyFromCode(int code) {
  for (int i = 0; i < 15; ++i)
    if (kKeyCodes[i] == code) return i - 7;
  return 0;
}

}  // namespace tw::melody
