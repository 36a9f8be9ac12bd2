/*
 * Reads and writes NVM1 handset melodies: a collection header, then melody records, each with a
 * CP949 title, tempo word, key code, entry count and run count followed by 4-byte little-endian
 * (length, tone) entries. The encoder flattens track 0's symbol stream into entries; the loader
 * checks the signature and exact size, then turns each entry back into a note or rest item of
 * track 0. The two length tables link the six length classes to entry lengths in both directions.
 */
#include "melody/Nvm1File.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Bytes.h"
#include "base/Cp949.h"
#include "base/FileIo.h"
#include "base/Trace.h"
#include "melody/MelodyTexts.h"

namespace tw::melody {

namespace {

constexpr uint16_t kPlainLength[kLengthClasses] = {4000, 2000, 1000, 500, 250, 125};
constexpr uint16_t kDottedLength[kLengthClasses] = {6000, 3000, 1500, 750, 375, 188};

// Copies CP949 text into a zero-padded field, keeping one zero byte at the
// end and never cutting a double-byte character in two.
void PutTextField(uint8_t* field, size_t width, const std::string& cp949) {
  std::memset(field, 0, width);
  size_t n = 0;
  while (n < cp949.size()) {
    // A byte of 0x81 or above starts a double-byte character when a byte follows it. With width 16
    // at most 15 bytes are copied, so a double-byte character starting at byte 14 is dropped
    // whole.
    size_t step = (uint8_t(cp949[n]) >= 0x81 && n + 1 < cp949.size()) ? 2 : 1;
    if (n + step > width - 1) break;
    n += step;
  }
  std::memcpy(field, cp949.data(), n);
}

bool HasSignature(const uint8_t* data, size_t size) {
  // Accepts either the 4-byte kPcmSignature or the 32-byte header that EncodeNvm1 writes:
  // kNvm1HeaderText, 0x1A, then zeros.
  if (size >= 4 && std::memcmp(data, kPcmSignature, 4) == 0) return true;
  uint8_t header[32] = {};
  std::memcpy(header, kNvm1HeaderText, sizeof kNvm1HeaderText - 1);
  header[sizeof kNvm1HeaderText - 1] = 0x1A;
  return size >= 32 && std::memcmp(data, header, 32) == 0;
}

// One melody record at data[0..avail); false when it runs past avail.
bool ReadRecord(const uint8_t* data, size_t avail, HandsetMelody& m, size_t* used) {
  if (avail < kMelodyRecordHeaderSize) return false;
  uint32_t n = GetLE32(data + 20);
  // The check is done in 64 bits so a huge count cannot overflow; all n entries of 4 bytes must
  // fit after the record header.
  if (uint64_t(n) * 4 > avail - kMelodyRecordHeaderSize) return false;
  m.title = FieldText(data, 16);
  m.tempoWord = GetLE16(data + 16);
  m.keyCode = GetLE16(data + 18);
  m.runCount = GetLE32(data + 24);
  m.entries.resize(n);
  const uint8_t* e = data + kMelodyRecordHeaderSize;
  for (uint32_t i = 0; i < n; ++i) m.entries[i] = {GetLE16(e + 4 * i), GetLE16(e + 4 * i + 2)};
  // used lets ReadCollection step to the next record.
  if (used) *used = kMelodyRecordHeaderSize + size_t(n) * 4;
  return true;
}

}  // namespace

uint16_t ToneCodeForPitch(int pitch) {
  // Only pitches 55..91 get a code: the high nibble is octave minus 2, the low one the semitone.
  // Example: 60 gives (5-2)<<4 | 0 = 0x30; 55 gives 0x27.
  if (pitch < 55 || pitch > 91) return kToneOutOfRange;
  return uint16_t(((pitch / 12 - 2) << 4) | (pitch % 12));
}

int PitchForToneCode(uint16_t tone) {
  // Inverse of ToneCodeForPitch: 0x30 gives (3+2)*12+0 = 60. Codes above 0xFF, semitones 12..15
  // and codes from kToneRest up give -1.
  if (tone > 0xFF) return -1;
  int semitone = tone & 15;
  int octave = (tone >> 4) + 2;
  if (semitone > 11 || tone >= kToneRest) return -1;
  return octave * 12 + semitone;
}

uint16_t Nvm1Length(ScoreSymbol symbol) {
  int len = SymbolLength(symbol);
  return IsDotted(symbol) ? kDottedLength[len] : kPlainLength[len];
}

uint32_t RunCount(const std::vector<HandsetEntry>& entries) {
  // The first entry counts 2, each later entry 2 when its length differs from the previous one and
  // 1 otherwise. Example: lengths 1000, 1000, 500 give 2+1+2 = 5; an empty list still gives 2.
  uint32_t runs = 2;
  for (size_t i = 1; i < entries.size(); ++i) runs += entries[i].length != entries[i - 1].length ? 2 : 1;
  return runs;
}

void EncodeNvm1(const Score& score, std::vector<uint8_t>& out, IUserInterface* ui) {
  SymbolStreams streams = BuildSymbols(score, ui);
  std::vector<HandsetEntry> entries;
  Accidental acc = Accidental::None;
  // Only track 0 is written. An accidental symbol applies to the next note only (reset after each
  // entry), and instrument changes are dropped.
  for (const SymbolEntry& e : streams.tracks[0]) {
    switch (e.symbol) {
      case ScoreSymbol::Sharp: acc = Accidental::Sharp; continue;
      case ScoreSymbol::Flat: acc = Accidental::Flat; continue;
      case ScoreSymbol::Natural: acc = Accidental::Natural; continue;
      case ScoreSymbol::InstrumentChange: continue;
      default: break;
    }
    // Rests become kToneRest; a note outside 55..91 is written as kToneOutOfRange.
    uint16_t tone = IsNote(e.symbol) ? ToneCodeForPitch(WrittenPitch(e.position, score.key, acc, false)) : kToneRest;
    entries.push_back({Nvm1Length(e.symbol), tone});
    acc = Accidental::None;
  }
  const std::string title = Utf8ToCp949(score.title);
  // Zero-filled, so every header byte not set below stays zero.
  out.assign(kNvm1FixedSize + 4 * entries.size(), 0);
  uint8_t* p = out.data();
  std::memcpy(p, kNvm1HeaderText, sizeof kNvm1HeaderText - 1);
  p[sizeof kNvm1HeaderText - 1] = 0x1A;
  PutLE16(p + 32, 1);
  PutLE16(p + 34, 1);
  PutLE16(p + 36, 2);
  std::memcpy(p + 38, "brinkle", 7);
  PutTextField(p + 64, 32, title);
  // Always one melody; ReadCollection reads this count from offset 96.
  PutLE32(p + 96, 1);
  uint8_t* r = p + kCollectionHeaderSize;
  PutTextField(r, 16, title);
  // The tempo is stored as a quarter and the loader multiplies by 4, so the remainder is lost: 122
  // is saved as 30 and read back as 120.
  PutLE16(r + 16, uint16_t(std::clamp(TempoNumber(score.tempo) / 4, 0, 0xFFFF)));
  PutLE16(r + 18, uint16_t(KeyCode(score.key)));
  PutLE32(r + 20, uint32_t(entries.size()));
  PutLE32(r + 24, RunCount(entries));
  for (size_t i = 0; i < entries.size(); ++i) {
    PutLE16(r + 28 + 4 * i, entries[i].length);
    PutLE16(r + 30 + 4 * i, entries[i].tone);
  }
}

bool SaveNvm1(const Score& score, const std::string& path, IUserInterface& ui) {
  std::vector<uint8_t> bytes;
  EncodeNvm1(score, bytes, &ui);
  if (!SaveFileAtomically(path, bytes)) {
    ui.MessageBox(kMsgCannotSave, kEditorTitle, BoxIcon::Exclamation);
    return false;
  }
  return true;
}

bool CheckNvm1(const uint8_t* data, size_t size, IUserInterface& ui, const char* title) {
  if (!HasSignature(data, size)) {
    ui.MessageBox(kMsgNotNvm1, title, BoxIcon::Exclamation);
    return false;
  }
  // The size must be exactly the fixed part plus 4 bytes for each entry counted at offset 120; the
  // sum is done in 64 bits.
  if (size < kNvm1FixedSize || uint64_t(size) != kNvm1FixedSize + 4 * uint64_t(GetLE32(data + 120))) {
    ui.MessageBox(kMsgFileSize, title, BoxIcon::Exclamation);
    return false;
  }
  return true;
}

void ReadNvm1Melody(const uint8_t* data, size_t size, HandsetMelody& melody) {
  melody = HandsetMelody{};
  // Too-short data leaves the melody empty; ReadRecord sets nothing before its checks pass, so a
  // failed read also leaves it empty.
  if (size < kNvm1FixedSize) return;
  ReadRecord(data + kCollectionHeaderSize, size - kCollectionHeaderSize, melody, nullptr);
}

bool ReadCollection(const uint8_t* data, size_t size, std::vector<HandsetMelody>& melodies) {
  melodies.clear();
  // Every record must fit or the whole collection fails; a count of 0 returns true with an empty
  // list.
  if (size < kCollectionHeaderSize) return false;
  uint32_t count = GetLE32(data + 96);
  size_t at = kCollectionHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    HandsetMelody m;
    size_t used = 0;
    if (!ReadRecord(data + at, size - at, m, &used)) return false;
    melodies.push_back(std::move(m));
    at += used;
  }
  return true;
}

void HandsetMelodyToScore(const HandsetMelody& melody, Score& score) {
  // Every track is cleared and the title is left alone.
  for (auto& tr : score.tracks) tr = Track{};
  score.key = KeyFromCode(melody.keyCode);
  // A tempo word of 0 falls back to kDefaultTempoNumber.
  score.tempo = TempoFromNumber(melody.tempoWord ? melody.tempoWord * 4 : kDefaultTempoNumber);
  auto& items = score.tracks[0].items;
  const PitchLookup pitches(score.key, false);
  for (const HandsetEntry& e : melody.entries) {
    bool rest = e.tone == kToneRest;
    int pitch = rest ? -1 : PitchForToneCode(e.tone);
    if (!rest && pitch < 0) continue;  // repeat marks and unknown codes
    int chosen = -1;
    bool dotted = false;
    // Exact match first, longest class first, with plain checked before dotted within a class.
    for (int c = 0; c < kLengthClasses && chosen < 0; ++c) {
      if (kPlainLength[c] == e.length) chosen = c;
      else if (kDottedLength[c] == e.length) chosen = c, dotted = true;
    }
    if (chosen < 0) {
      Trace(rest ? "[MAN] no matched rest duration : %d\n" : "[MAN] no matched code duration : %d\n", int(e.length));
      // Otherwise the nearest of the 12 values wins; the strict < keeps the first found on a tie.
      // Example: 900 is 100 from plain 1000 and 150 from dotted 750, so class 2, plain.
      int bestDistance = 1 << 30;
      for (int c = 0; c < kLengthClasses; ++c)
        for (int d = 0; d < 2; ++d) {
          int v = d ? kDottedLength[c] : kPlainLength[c];
          if (std::abs(v - int(e.length)) < bestDistance) {
            bestDistance = std::abs(v - int(e.length));
            chosen = c;
            dotted = d != 0;
          }
        }
    }
    // Entries beyond kMaxItems items are dropped without a message.
    if (items.size() >= size_t(kMaxItems)) break;
    if (rest) {
      items.push_back(MakeItem(kFirstRestKind + chosen, kRestPosition, dotted, false, false, false, 0));
    } else {
      int32_t position = 0;
      Accidental acc = Accidental::None;
      // Finds the staff position and accidental that write this pitch in the score's key.
      pitches.Find(pitch, position, acc);
      items.push_back(MakeItem(chosen, position, dotted, acc == Accidental::Sharp, acc == Accidental::Natural,
                               acc == Accidental::Flat, 0));
    }
  }
}

bool LoadNvm1(const std::string& path, Score& score, IUserInterface& ui) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    ui.MessageBox(kMsgCannotOpen, kEditorTitle, BoxIcon::Exclamation);
    return false;
  }
  if (!CheckNvm1(bytes.data(), bytes.size(), ui, kEditorTitle)) return false;
  HandsetMelody m;
  // Only the first record is read, even if the header counts more.
  ReadNvm1Melody(bytes.data(), bytes.size(), m);
  HandsetMelodyToScore(m, score);
  return true;
}

}  // namespace tw::melody
