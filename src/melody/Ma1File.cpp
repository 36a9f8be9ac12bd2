#include "melody/Ma1File.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "base/Bytes.h"
#include "base/FileIo.h"
#include "base/Trace.h"
#include "melody/MelodyTexts.h"

namespace tw::melody {

namespace {

// Step table (ticks, whole note = 48) and the two gate tables.
constexpr int kStep[16] = {0, 2, 3, 4, 6, 8, 9, 12, 18, 24, 48, 0, 16, 24, 36, 48};
constexpr int kShortGate[8] = {1, 2, 3, 5, 7, 8, 11, 17};
constexpr int kLongGate[8] = {15, 23, 29, 32, 35, 41, 47, 56};
inline bool LongGateTable(int stepIndex) { return stepIndex > 10; }
inline int GateTicks(int stepIndex, int gateIndex) {
  return LongGateTable(stepIndex) ? kLongGate[gateIndex] : kShortGate[gateIndex];
}

// Pitch codes of the twelve semitones above the range base, and back.
constexpr int kPitchCode[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
constexpr int kCodeSemitone[16] = {-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11};
constexpr int kLowBase = 37;
constexpr int kHighBase = 61;
constexpr uint16_t kControl = 0x3080;  // octave 0, code 12, bit 7

// Ticks of the six lengths, plain and dotted. The thirty-second (1.5 ticks)
// and its dotted form are written as 2 ticks, the dotted sixteenth as 4.
constexpr int kPlainTicks[kLengthClasses] = {48, 24, 12, 6, 3, 2};
constexpr int kDottedTicks[kLengthClasses] = {72, 36, 18, 9, 4, 2};

// The gate a note of the given ticks receives: lengths up to a half note use
// the short table (index 0..7 for 2, 3, 4, 6, 9, 12, 18, 24 ticks), longer
// ones the long table (35 for 36, 47 for 48, 56 for 72 ticks). Every gate is
// shorter than its note, so notes never tie.
struct Gate {
  bool longTable;
  int index;
};
Gate GateForTicks(int ticks) {
  static constexpr int kShortLen[8] = {2, 3, 4, 6, 9, 12, 18, 24};
  if (ticks <= 24) {
    int i = 0;
    while (i < 7 && kShortLen[i] < ticks) ++i;
    return {false, i};
  }
  if (ticks <= 36) return {true, 4};
  if (ticks <= 48) return {true, 6};
  return {true, 7};
}
// Note length in ticks read back from a gate.
int TicksForGate(bool longTable, int gateIndex) {
  static constexpr int kShortLen[8] = {2, 3, 4, 6, 9, 12, 18, 24};
  static constexpr int kLongLen[8] = {18, 24, 36, 36, 36, 48, 48, 72};
  return longTable ? kLongLen[gateIndex] : kShortLen[gateIndex];
}

// The nonzero step values and the lowest index that carries each.
int StepIndexOf(int ticks, bool longTable) {
  for (int i = 0; i < 16; ++i)
    if (kStep[i] == ticks && (ticks == 0 || LongGateTable(i) == longTable)) return i;
  return -1;
}
int RestStepIndexOf(int ticks) {
  for (int i = 1; i < 16; ++i)
    if (kStep[i] == ticks) return i;
  return -1;
}

// The largest step value of the table (or of both) that fits in remaining
// without leaving the one tick that no step can carry.
int PickStep(int remaining, int tableFilter /* -1 any, 0 short, 1 long */) {
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    if (i == 11) continue;
    if (tableFilter >= 0 && int(LongGateTable(i)) != tableFilter) continue;
    int v = kStep[i];
    if (v <= remaining && remaining - v != 1 && v > best) best = v;
  }
  return best;
}

// FM operator records by instrument family (program / 8): the first
// operator, then the second. Each record: multiple, level, attack, decay,
// sustain, release, wave, feedback; the family member goes into the last
// byte of the first operator so every program has its own voice.
constexpr uint8_t kFamilyVoice[16][16] = {
    {0x01, 0x1C, 0x0F, 0x04, 0x05, 0x06, 0x00, 0x28, 0x01, 0x00, 0x0F, 0x02, 0x06, 0x07, 0x00, 0x00},  // piano
    {0x05, 0x18, 0x0F, 0x08, 0x0A, 0x05, 0x00, 0x20, 0x01, 0x00, 0x0F, 0x06, 0x0A, 0x06, 0x00, 0x00},  // chromatic
    {0x02, 0x14, 0x0E, 0x00, 0x00, 0x04, 0x01, 0x30, 0x01, 0x00, 0x0E, 0x00, 0x00, 0x05, 0x00, 0x00},  // organ
    {0x01, 0x1A, 0x0F, 0x06, 0x07, 0x05, 0x00, 0x38, 0x01, 0x00, 0x0F, 0x04, 0x07, 0x06, 0x00, 0x00},  // guitar
    {0x00, 0x16, 0x0F, 0x05, 0x04, 0x04, 0x00, 0x18, 0x01, 0x00, 0x0F, 0x03, 0x05, 0x05, 0x00, 0x00},  // bass
    {0x01, 0x1E, 0x07, 0x02, 0x02, 0x05, 0x00, 0x10, 0x01, 0x00, 0x06, 0x01, 0x02, 0x06, 0x00, 0x00},  // strings
    {0x02, 0x1E, 0x06, 0x02, 0x03, 0x06, 0x00, 0x08, 0x01, 0x00, 0x06, 0x01, 0x03, 0x06, 0x00, 0x00},  // ensemble
    {0x01, 0x12, 0x09, 0x02, 0x02, 0x05, 0x02, 0x3C, 0x01, 0x00, 0x08, 0x01, 0x02, 0x05, 0x00, 0x00},  // brass
    {0x02, 0x15, 0x08, 0x02, 0x02, 0x05, 0x01, 0x2C, 0x01, 0x00, 0x08, 0x01, 0x02, 0x05, 0x00, 0x00},  // reed
    {0x04, 0x20, 0x08, 0x01, 0x01, 0x06, 0x00, 0x04, 0x02, 0x00, 0x08, 0x01, 0x01, 0x06, 0x00, 0x00},  // pipe
    {0x01, 0x10, 0x0F, 0x01, 0x01, 0x04, 0x03, 0x3C, 0x01, 0x00, 0x0F, 0x01, 0x01, 0x04, 0x01, 0x00},  // synth lead
    {0x01, 0x22, 0x04, 0x01, 0x02, 0x03, 0x00, 0x14, 0x02, 0x00, 0x04, 0x01, 0x02, 0x03, 0x00, 0x00},  // synth pad
    {0x03, 0x24, 0x05, 0x03, 0x04, 0x03, 0x02, 0x24, 0x07, 0x00, 0x05, 0x03, 0x04, 0x03, 0x00, 0x00},  // synth effects
    {0x03, 0x19, 0x0F, 0x06, 0x08, 0x05, 0x00, 0x34, 0x01, 0x00, 0x0F, 0x05, 0x08, 0x05, 0x00, 0x00},  // ethnic
    {0x00, 0x10, 0x0F, 0x0A, 0x0F, 0x08, 0x00, 0x3C, 0x00, 0x00, 0x0F, 0x09, 0x0F, 0x08, 0x00, 0x00},  // percussive
    {0x0F, 0x08, 0x0F, 0x04, 0x04, 0x04, 0x03, 0x3C, 0x0E, 0x00, 0x0F, 0x04, 0x04, 0x04, 0x03, 0x00},  // sound effects
};

struct NoteEvent {
  int part;
  int start;
  int ticks;
  int value;
};

struct ReadNote {
  int onset;
  int value;
  int gateTicks;   // gate value of the word
  int lengthTicks; // note length read back from the gate
};

void PushRests(std::vector<ScoreItem>& items, int ticks, int program) {
  while (ticks > 0 && items.size() < size_t(kMaxItems)) {
    int chosen = -1;
    bool dotted = false;
    for (int c = 0; c < kLengthClasses && chosen < 0; ++c)
      if (kPlainTicks[c] == ticks) chosen = c;
    for (int c = 0; c < kLengthClasses && chosen < 0; ++c)
      if (kDottedTicks[c] == ticks) chosen = c, dotted = true;
    if (chosen < 0) {
      // The largest length that fits without leaving one tick.
      int best = -1;
      int bestTicks = 0;
      for (int c = 0; c < kLengthClasses; ++c)
        for (int d = 0; d < 2; ++d) {
          int t = d ? kDottedTicks[c] : kPlainTicks[c];
          if (t <= ticks && ticks - t != 1 && t > bestTicks) best = c, bestTicks = t, dotted = d;
        }
      if (best < 0) {
        Trace("[MAN] no matched rest duration : %d\n", ticks);
        return;
      }
      chosen = best;
    }
    items.push_back(MakeItem(kFirstRestKind + chosen, kRestPosition, dotted, false, false, false, program));
    ticks -= dotted ? kDottedTicks[chosen] : kPlainTicks[chosen];
  }
}

// Returns the ticks of the note actually placed.
int PushNote(std::vector<ScoreItem>& items, int ticks, int value, int program, const PitchLookup& pitches) {
  int chosen = -1;
  bool dotted = false;
  for (int c = 0; c < kLengthClasses && chosen < 0; ++c)
    if (kPlainTicks[c] == ticks) chosen = c;
  for (int c = 0; c < kLengthClasses && chosen < 0; ++c)
    if (kDottedTicks[c] == ticks) chosen = c, dotted = true;
  if (chosen < 0) {
    Trace("[MAN] no matched code duration : %d\n", ticks);
    int bestTicks = 0;
    for (int c = 0; c < kLengthClasses; ++c)
      for (int d = 0; d < 2; ++d) {
        int t = d ? kDottedTicks[c] : kPlainTicks[c];
        if (t <= ticks && t > bestTicks) chosen = c, bestTicks = t, dotted = d;
      }
    if (chosen < 0) chosen = kThirtySecond;
  }
  int32_t position = 0;
  Accidental acc = Accidental::None;
  pitches.Find(value + 1, position, acc);
  items.push_back(MakeItem(chosen, position, dotted, acc == Accidental::Sharp, acc == Accidental::Natural,
                           acc == Accidental::Flat, program));
  return dotted ? kDottedTicks[chosen] : kPlainTicks[chosen];
}

}  // namespace

void FmVoice(int program, uint8_t first[8], uint8_t second[8]) {
  int p = std::clamp(program, 0, 127);
  std::memcpy(first, kFamilyVoice[p / 8], 8);
  std::memcpy(second, kFamilyVoice[p / 8] + 8, 8);
  first[7] = uint8_t((first[7] & 0xF8) | (p & 7));
}

int ProgramOfFmVoice(const uint8_t first[8], const uint8_t second[8]) {
  uint8_t a[8], b[8];
  for (int p = 0; p < 128; ++p) {
    FmVoice(p, a, b);
    if (std::memcmp(a, first, 8) == 0 && std::memcmp(b, second, 8) == 0) return p;
  }
  return -1;
}

int ProbeMa1Data(const uint8_t* data, size_t size, IUserInterface& ui, size_t* eventCount) {
  if (eventCount) *eventCount = 0;
  if (size < 4 || std::memcmp(data, "ma1 ", 4) != 0) {
    ui.MessageBox(kMsgNotMa1, kEditorTitle, BoxIcon::Exclamation);
    return -1;
  }
  if (size < kMa1HeaderSize) {  // the header itself is cut short: nothing to load
    ui.MessageBox(kMsgFileSize, kEditorTitle, BoxIcon::Exclamation);
    return -1;
  }
  size_t field = GetBE16(data + 4);
  size_t rest = size - 4;
  size_t words;
  if (rest / 2 == field) {
    words = field;
  } else if (rest == field) {
    words = field / 2;
  } else {
    ui.MessageBox(kMsgFileSize, kEditorTitle, BoxIcon::Exclamation);
    words = rest / 2;
  }
  size_t n = words - 42;  // words >= 42 since the header is complete
  if (eventCount) *eventCount = n;
  if (GetBE16(data + 74) & kMa1OwnFlag) return 0;

  // Tied notes: per part, a note whose step to the part's next note is
  // shorter than its gate runs on; a run above a whole note needs loader 0.
  struct PartState {
    bool open = false;
    int onset = 0;
    int gate = 0;
    int run = 0;
  };
  std::array<PartState, 4> parts{};
  int t = 0;
  const uint8_t* ev = data + kMa1HeaderSize;
  auto close = [&](PartState& s, int now) {
    if (!s.open) return false;
    int partStep = now - s.onset;
    if (partStep < s.gate) {
      s.run += partStep;
      return s.run > 48;
    }
    bool tooLong = s.run > 0 && s.run + partStep > 48;
    s.run = 0;
    return tooLong;
  };
  for (size_t i = 0; i < n; ++i) {
    uint16_t w = GetBE16(ev + 2 * i);
    int octave = w >> 14;
    int stepIndex = (w >> 3) & 15;
    if (octave != 0 && kCodeSemitone[(w >> 10) & 15] >= 0) {
      PartState& s = parts[(w >> 8) & 3];
      if (close(s, t)) return 0;
      s.open = true;
      s.onset = t;
      s.gate = GateTicks(stepIndex, w & 7);
    }
    t += kStep[stepIndex];
  }
  for (auto& s : parts)
    if (close(s, t)) return 0;
  return 1;
}

int ProbeMa1(const std::string& path, IUserInterface& ui) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    ui.MessageBox(kMsgCannotOpen, kEditorTitle, BoxIcon::Exclamation);
    return -1;
  }
  return ProbeMa1Data(bytes.data(), bytes.size(), ui);
}

void DecodeMa1(const uint8_t* data, size_t size, size_t eventCount, int loader, Score& score) {
  for (auto& tr : score.tracks) tr = Track{};
  score.key = 0;
  if (size < kMa1HeaderSize) return;
  eventCount = std::min(eventCount, (size - kMa1HeaderSize) / 2);

  std::array<int, 4> program{};
  for (int p = 0; p < 4; ++p) {
    int prog = ProgramOfFmVoice(data + 6 + 8 * p, data + 38 + 8 * p);
    program[size_t(p)] = prog < 0 ? 0 : prog;
  }
  uint16_t tempoWord = GetBE16(data + 72);
  score.tempo = tempoWord == 0 ? TempoFromNumber(kDefaultTempoNumber) : int32_t(tempoWord) * 6874;

  std::array<std::vector<ReadNote>, 4> notes;
  std::array<int, 4> base{kLowBase, kLowBase, kLowBase, kLowBase};
  int t = 0;
  const uint8_t* ev = data + kMa1HeaderSize;
  for (size_t i = 0; i < eventCount; ++i) {
    uint16_t w = GetBE16(ev + 2 * i);
    int octave = w >> 14;
    int code = (w >> 10) & 15;
    int part = (w >> 8) & 3;
    int stepIndex = (w >> 3) & 15;
    int gateIndex = w & 7;
    if (octave == 0) {
      if (code == 12 && (w & 0x80) && stepIndex == 0) base[size_t(part)] = gateIndex >= 4 ? kHighBase : kLowBase;
    } else if (kCodeSemitone[code] >= 0) {
      auto& list = notes[size_t(part)];
      if (list.empty() || list.back().onset != t) {
        int value = base[size_t(part)] + (octave - 1) * 12 + kCodeSemitone[code];
        bool longTable = LongGateTable(stepIndex);
        list.push_back({t, value, GateTicks(stepIndex, gateIndex), TicksForGate(longTable, gateIndex)});
      }
    }
    t += kStep[stepIndex];
  }
  const int total = t;

  // The file has no key: C major, unless a note can only be written in a
  // key with sharps or flats (a raised C7 plus its own sharp, say).
  static constexpr int kKeys[15] = {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7};
  std::vector<bool> usedValue(128, false);
  for (const auto& list : notes)
    for (const ReadNote& nt : list) usedValue[size_t(std::clamp(nt.value + 1, 0, 127))] = true;
  for (int key : kKeys) {
    PitchLookup lookup(key, true);
    bool all = true;
    int32_t pos;
    Accidental acc;
    for (int v = 0; v < 128 && all; ++v)
      if (usedValue[size_t(v)] && !lookup.Find(v, pos, acc)) all = false;
    if (all) {
      score.key = key;
      break;
    }
  }
  const PitchLookup pitches(score.key, true);

  std::array<int, 4> ends{};
  for (int p = 0; p < 4; ++p) {
    auto& list = notes[size_t(p)];
    auto& items = score.tracks[size_t(p)].items;
    score.tracks[size_t(p)].instrument = program[size_t(p)];
    int cursor = 0;
    for (size_t j = 0; j < list.size() && items.size() < size_t(kMaxItems); ++j) {
      const ReadNote& nt = list[j];
      if (nt.onset > cursor) PushRests(items, nt.onset - cursor, program[size_t(p)]);
      auto spanOf = [&](size_t k) { return (k + 1 < list.size() ? list[k + 1].onset : total) - list[k].onset; };
      int span = spanOf(j);
      int ticks = std::min(nt.lengthTicks, span);
      if (loader == 0) {
        // A gate longer than the step to the part's next note of the same
        // value ties the two into one note.
        size_t k = j;
        while (k + 1 < list.size() && list[k].gateTicks > spanOf(k) && list[k + 1].value == nt.value) {
          ticks = (list[k + 1].onset - nt.onset) + std::min(list[k + 1].lengthTicks, spanOf(k + 1));
          ++k;
        }
        span = (k + 1 < list.size() ? list[k + 1].onset : total) - nt.onset;
        j = k;
      }
      ticks = std::max(2, std::min(ticks, std::max(span, 2)));
      cursor = nt.onset + PushNote(items, ticks, nt.value, program[size_t(p)], pitches);
    }
    ends[size_t(p)] = cursor;
  }
  // The time after the last note belongs to the part whose notes end last.
  int last = 0;
  for (int p = 1; p < 4; ++p)
    if (ends[size_t(p)] > ends[size_t(last)]) last = p;
  if (total > ends[size_t(last)]) PushRests(score.tracks[size_t(last)].items, total - ends[size_t(last)], program[size_t(last)]);
}

bool LoadMa1(const std::string& path, Score& score, IUserInterface& ui) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    ui.MessageBox(kMsgCannotOpen, kEditorTitle, BoxIcon::Exclamation);
    return false;
  }
  size_t n = 0;
  int kind = ProbeMa1Data(bytes.data(), bytes.size(), ui, &n);
  if (kind < 0) return false;
  DecodeMa1(bytes.data(), bytes.size(), n, kind, score);
  return true;
}

bool EncodeMa1(const Score& score, std::vector<uint8_t>& out, IUserInterface* ui) {
  SymbolStreams streams = BuildSymbols(score, ui);

  // Notes of every part on the tick time line.
  std::vector<NoteEvent> events;
  std::array<int, 4> partEnd{};
  for (int p = 0; p < kTrackCount; ++p) {
    int t = 0;
    Accidental acc = Accidental::None;
    for (const SymbolEntry& e : streams.tracks[size_t(p)]) {
      switch (e.symbol) {
        case ScoreSymbol::Sharp: acc = Accidental::Sharp; continue;
        case ScoreSymbol::Flat: acc = Accidental::Flat; continue;
        case ScoreSymbol::Natural: acc = Accidental::Natural; continue;
        case ScoreSymbol::InstrumentChange: continue;
        default: break;
      }
      int len = SymbolLength(e.symbol);
      int ticks = IsDotted(e.symbol) ? kDottedTicks[len] : kPlainTicks[len];
      if (IsNote(e.symbol)) {
        int value = std::clamp(WrittenPitch(e.position, score.key, acc, true) - 1, 37, 96);
        events.push_back({p, t, ticks, value});
      }
      acc = Accidental::None;
      t += ticks;
    }
    partEnd[size_t(p)] = t;
  }
  const int total = *std::max_element(partEnd.begin(), partEnd.end());

  // Common steps: note starts and ends, the start and the end. No step can
  // carry a single tick, so a point one tick after the one before it joins it.
  std::set<int> raw{0, total};
  for (const NoteEvent& e : events) {
    raw.insert(e.start);
    raw.insert(std::min(e.start + e.ticks, total));
  }
  std::vector<int> points;
  for (int x : raw) {
    if (!points.empty() && x - points.back() == 1) {
      if (x != total) continue;
      if (points.size() > 1) points.pop_back();
      else continue;
    }
    points.push_back(x);
  }
  auto pointIndex = [&](int start) {
    auto it = std::upper_bound(points.begin(), points.end(), start);
    return size_t(it - points.begin()) - 1;
  };
  std::vector<std::vector<const NoteEvent*>> at(points.size());
  for (const NoteEvent& e : events) {
    size_t i = pointIndex(e.start);
    if (i + 1 >= points.size() && total > 0) continue;  // cannot start at the very end
    at[i].push_back(&e);
  }

  std::vector<uint16_t> words;
  std::array<int, 4> base{kLowBase, kLowBase, kLowBase, kLowBase};
  auto restWords = [&](int remaining) {
    while (remaining > 1) {
      int v = PickStep(remaining, -1);
      if (v == 0) break;
      words.push_back(uint16_t(kControl | (RestStepIndexOf(v) << 3)));
      remaining -= v;
    }
  };
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    int d = points[i + 1] - points[i];
    auto& here = at[i];
    if (here.empty()) {
      restWords(d);
      continue;
    }
    std::stable_sort(here.begin(), here.end(), [](const NoteEvent* a, const NoteEvent* b) { return a->part > b->part; });
    int carried = 0;
    for (size_t k = 0; k < here.size(); ++k) {
      const NoteEvent& e = *here[k];
      int p = e.part;
      if (base[size_t(p)] == kLowBase && e.value > 71) {
        words.push_back(uint16_t(kControl | (p << 8) | (p + 4)));
        base[size_t(p)] = kHighBase;
      } else if (base[size_t(p)] == kHighBase && e.value < kHighBase) {
        // Below the high range's base the octave field cannot hold the note.
        words.push_back(uint16_t(kControl | (p << 8) | p));
        base[size_t(p)] = kLowBase;
      }
      int offset = e.value - base[size_t(p)];
      Gate g = GateForTicks(e.ticks);
      int step = 0;
      if (k + 1 == here.size()) step = PickStep(d, g.longTable ? 1 : 0);
      int stepIndex = StepIndexOf(step, g.longTable);
      if (step == 0) stepIndex = g.longTable ? 11 : 0;
      carried = step;
      words.push_back(uint16_t(((offset / 12 + 1) << 14) | (kPitchCode[offset % 12] << 10) | (p << 8) |
                               (stepIndex << 3) | g.index));
    }
    restWords(d - carried);
  }

  size_t length = 84 + 2 * words.size();
  if (length > 0xFFFF) return false;
  out.assign(kMa1HeaderSize + 2 * words.size(), 0);
  std::memcpy(out.data(), "ma1 ", 4);
  PutBE16(out.data() + 4, uint16_t(length));
  uint16_t voiceMap = 0;
  for (int p = 0; p < kTrackCount; ++p) {
    if (!streams.hasNotes[size_t(p)]) continue;
    FmVoice(streams.firstProgram[size_t(p)], out.data() + 6 + 8 * p, out.data() + 38 + 8 * p);
    voiceMap = uint16_t(voiceMap | (p << (4 * p)));
  }
  PutBE16(out.data() + 70, voiceMap);
  int number = std::max(1, TempoNumber(score.tempo));
  PutBE16(out.data() + 72, uint16_t(std::min(8728 / number, 0xFFFF)));
  PutBE16(out.data() + 74, kMa1OwnFlag);
  for (size_t i = 0; i < words.size(); ++i) PutBE16(out.data() + kMa1HeaderSize + 2 * i, words[i]);
  return true;
}

bool SaveMa1(const Score& score, const std::string& path, IUserInterface& ui) {
  std::vector<uint8_t> bytes;
  if (!EncodeMa1(score, bytes, &ui)) {
    ui.MessageBox(kMsgMa1TooLong, kEditorTitle, BoxIcon::Exclamation);
    return false;
  }
  if (!SaveFileAtomically(path, bytes)) {
    ui.MessageBox(kMsgCannotSave, kEditorTitle, BoxIcon::Exclamation);
    return false;
  }
  return true;
}

}  // namespace tw::melody
