// The score model: staff-position pitch rules, item insertion, the symbol stream.
#include <gtest/gtest.h>

#include "MelodyTestUtil.h"
#include "RecordingUi.h"
#include "melody/MelodyTexts.h"
#include "melody/Score.h"
#include "melody/Timeline.h"

namespace tw::melody {
namespace {

using testing::Note;
using testing::Rest;

// StepPitch takes a staff position and a key and gives a MIDI pitch. Position 0 is 96, and each
// further position is one scale step lower: positions 0 to 7 give 96, 95, 93, 91, 89, 88, 86, 84.
// A positive key counts sharps and a negative key counts flats. Key 1 moves only position 4 from
// 89 to 90. Key 7 raises every step, so position 6 becomes 86 + 1 = 87.
TEST(PitchRule, PositionsCountDiatonicStepsDownFromC7) {
  struct Case {
    int position, key, pitch;
  } cases[] = {
      {0, 0, 96}, {1, 0, 95}, {2, 0, 93}, {3, 0, 91}, {4, 0, 89}, {5, 0, 88}, {6, 0, 86}, {7, 0, 84},
      {10, 0, 79}, {28, 0, 48}, {34, 0, 38},
      {4, 1, 90},   // G major raises F
      {0, 1, 96},   // ... and nothing else
      {0, 2, 97},   // D major raises C
      {1, -1, 94},  // F major lowers B
      {5, -2, 87},  // B-flat major lowers E
      {0, 7, 97}, {6, 7, 87},
  };
  // On a failure, the position and key of the failing case go into the message.
  for (const auto& c : cases) EXPECT_EQ(StepPitch(c.position, c.key), c.pitch) << c.position << " key " << c.key;
}

// Key -7 takes one semitone off each of the eight C-major pitches: 96 becomes 95, 95 becomes 94,
// and so on down to 84, which becomes 83.
TEST(PitchRule, CFlatMajorLowersEveryStep) {
  const int expected[] = {95, 94, 92, 90, 88, 87, 85, 83};
  for (int p = 0; p < 8; ++p) EXPECT_EQ(StepPitch(p, -7), expected[p]) << p;
}

// The arguments are the position, the key, the written accidental and the file-writer shift.
// Position 7 is 84 in C major, so a sharp gives 85, a flat gives 83 and a natural leaves 84.
TEST(PitchRule, AccidentalsAndTheNaturalCancelTheKeysDirection) {
  EXPECT_EQ(WrittenPitch(7, 0, Accidental::Sharp, false), 85);
  EXPECT_EQ(WrittenPitch(7, 0, Accidental::Flat, false), 83);
  EXPECT_EQ(WrittenPitch(7, 0, Accidental::Natural, false), 84);
  // A natural in G major lowers even a step that G major does not raise.
  EXPECT_EQ(WrittenPitch(7, 1, Accidental::Natural, false), 83);
  // Position 4 is raised to 90 in key 1, so the natural brings it back to 89.
  EXPECT_EQ(WrittenPitch(4, 1, Accidental::Natural, false), 89);
  // In a flat key it raises.
  EXPECT_EQ(WrittenPitch(7, -3, Accidental::Natural, false), 85);
}

// With the shift flag set, the pitch is 12 lower: position 10 goes from 79 to 67.
TEST(PitchRule, FileWritersShiftAnOctaveExceptPosition28) {
  EXPECT_EQ(WrittenPitch(10, 0, Accidental::None, false), 79);  // NVM1: G5
  EXPECT_EQ(WrittenPitch(10, 0, Accidental::None, true), 67);   // MA1 and SMF: G4
  // Position 27 is 50 unshifted; 50 - 12 = 38, which is StepPitch(34, 0).
  EXPECT_EQ(WrittenPitch(27, 0, Accidental::None, true), StepPitch(34, 0));
  // Position 28 stays at 48 even when shifted, because the octave shift is skipped there.
  EXPECT_EQ(WrittenPitch(28, 0, Accidental::None, true), 48);
}

// With no extra semitones, LivePitch must equal StepPitch at every position for all 15 keys from
// -7 to 7. ASSERT stops at the first mismatch, so one bad formula does not fill the log.
TEST(PitchRule, LiveFormulaAgreesWithThePositionRule) {
  for (int key = -7; key <= 7; ++key)
    for (int p = 0; p <= kLastPosition; ++p) ASSERT_EQ(LivePitch(p, key, 0), StepPitch(p, key)) << p << " key " << key;
  // StepPitch(7, 3) is 85, and the third argument adds one more semitone, giving 86.
  EXPECT_EQ(LivePitch(7, 3, 1), 86);  // C#6 in A major, sharpened once more
}

// Every pitch that WrittenPitch can produce must map back to some position and accidental that
// rebuild the same pitch. The position need not be the one the loop started from, so an enharmonic
// spelling also passes.
TEST(PitchRule, PositionForPitchInvertsTheWriters) {
  for (int key = -7; key <= 7; ++key)
    for (bool shifted : {false, true})
      for (int p = 0; p <= kLowestNotePosition; ++p)
        for (Accidental a : {Accidental::None, Accidental::Sharp, Accidental::Flat}) {
          // The loop covers every key, both shift settings, every note position and three
          // accidentals; the natural is left out.
          int pitch = WrittenPitch(p, key, a, shifted);
          int32_t pos = -1;
          Accidental acc;
          ASSERT_TRUE(PositionForPitch(pitch, key, shifted, pos, acc));
          ASSERT_EQ(WrittenPitch(pos, key, acc, shifted), pitch);
        }
}

// The position arrives as 31 and is clamped to 28. The third flag makes the width 3/2 of the plain
// quarter width, and the sharp flag is stored as 1.
TEST(ScoreItems, InsertionRulesClampNotesAndClearRestAccidentals) {
  ScoreItem low = MakeItem(kQuarter, 31, true, true, false, false, 5);
  EXPECT_EQ(low.position, 28);
  EXPECT_EQ(low.width, LengthWidth(kQuarter, false) * 3 / 2);
  EXPECT_EQ(low.sharp, 1);
  // A rest always goes to kRestPosition, whatever position it is given, and all three of its
  // accidental flags are cleared.
  ScoreItem rest = MakeItem(kFirstRestKind + kHalf, 3, false, true, true, true, 0);
  EXPECT_EQ(rest.position, kRestPosition);
  EXPECT_EQ(rest.sharp + rest.natural + rest.flat, 0);

  Score score;
  tw::testing::RecordingUi ui;
  // InsertItem places the item before the given index. Inserting 7 at 0 and then 8 at 0 gives [8,
  // 7]; inserting 9 at index 1 then gives [8, 9, 7].
  ASSERT_TRUE(InsertItem(score, 0, 0, Note(kQuarter, 7), ui));
  ASSERT_TRUE(InsertItem(score, 0, 0, Note(kHalf, 8), ui));
  ASSERT_TRUE(InsertItem(score, 0, 1, Note(kEighth, 9), ui));
  ASSERT_EQ(score.tracks[0].items.size(), 3u);
  EXPECT_EQ(score.tracks[0].items[0].position, 8);
  EXPECT_EQ(score.tracks[0].items[1].position, 9);
  EXPECT_EQ(score.tracks[0].items[2].position, 7);
  // Valid inserts must not show any message box.
  EXPECT_TRUE(ui.boxes.empty());
}

// An index equal to kMaxItems is refused on an empty track. The track stays empty, and exactly one
// box appears with the exact text and title checked below.
TEST(ScoreItems, IndexAtTheLimitIsRefusedWithMaxItem) {
  Score score;
  tw::testing::RecordingUi ui;
  EXPECT_FALSE(InsertItem(score, 1, kMaxItems, Note(kQuarter, 7), ui));
  EXPECT_TRUE(score.tracks[1].items.empty());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "MaxItem 초과");
  EXPECT_EQ(ui.boxes[0].title, "멜로디 편집기");

  // When a track already holds kMaxItems items, even index 0 is refused and the size does not
  // change.
  score.tracks[1].items.resize(kMaxItems);  // a full track refuses any index
  EXPECT_FALSE(InsertItem(score, 1, 0, Note(kQuarter, 7), ui));
  EXPECT_EQ(score.tracks[1].items.size(), size_t(kMaxItems));
}

// When more than one accidental flag is set, only one symbol is emitted: flat wins over natural,
// and natural wins over sharp. The third note switches to program 40, so an InstrumentChange comes
// before its Sharp. The rest after it already uses 40 and adds no second change.
TEST(SymbolStream, OneAccidentalFlatOverNaturalOverSharpAndInstrumentChanges) {
  Score score;
  score.tracks[0].items = {MakeItem(kQuarter, 7, false, true, true, true, 0), MakeItem(kQuarter, 7, false, true, true, false, 0),
                           MakeItem(kQuarter, 7, true, true, false, false, 40), Rest(kEighth, false, 40)};
  // A null UI is passed, and the symbols are still built.
  SymbolStreams s = BuildSymbols(score, nullptr);
  std::vector<ScoreSymbol> got;
  for (const auto& e : s.tracks[0]) got.push_back(e.symbol);
  std::vector<ScoreSymbol> want = {ScoreSymbol::Flat, ScoreSymbol::NoteQuarter, ScoreSymbol::Natural, ScoreSymbol::NoteQuarter,
                                   ScoreSymbol::InstrumentChange, ScoreSymbol::Sharp, ScoreSymbol::NoteQuarterDotted,
                                   ScoreSymbol::RestEighth};
  EXPECT_EQ(got, want);
  // Symbol 4 is the InstrumentChange, and it carries the new program.
  EXPECT_EQ(s.tracks[0][4].program, 40);
  // firstProgram records the program of the track's first item, here 0.
  EXPECT_EQ(s.firstProgram[0], 0);
}

TEST(SymbolStream, AFifthInstrumentIsRefusedOnceAndThePartKeepsItsInstrument) {
  Score score;
  // The four tracks start on programs 0, 10, 20 and 30, which are four different instruments.
  // Track 3 then asks for 99 and 98, a fifth and a sixth.
  for (int t = 0; t < 4; ++t) score.tracks[size_t(t)].items = {Note(kQuarter, 7, false, "", t * 10)};
  score.tracks[3].items.push_back(Note(kQuarter, 7, false, "", 99));
  score.tracks[3].items.push_back(Note(kQuarter, 7, false, "", 98));
  tw::testing::RecordingUi ui;
  SymbolStreams s = BuildSymbols(score, &ui);
  // Two instruments go over the limit, but only one box is shown.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "악기는 모두 4종류까지만 사용하실 수 있습니다.\n그 이상은 무시됩니다.");
  // The refused changes leave no InstrumentChange symbol, so track 3 keeps program 30 from start
  // to end.
  for (const auto& e : s.tracks[3]) EXPECT_NE(e.symbol, ScoreSymbol::InstrumentChange);
  EXPECT_EQ(s.firstProgram[3], 30);
}

TEST(Tempo, NumberAndMicrosecondsUseIntegerDivisions) {
  // 60,000,000 / 120 = 500000 microseconds per quarter note.
  EXPECT_EQ(TempoFromNumber(120), 500000);
  EXPECT_EQ(TempoNumber(500000), 120);
  // 60,000,000 / 494928 is about 121.2; integer division drops the fraction and gives 121.
  EXPECT_EQ(TempoNumber(494928), 121);
  // A tempo of 0 gives 120 instead of dividing by zero.
  EXPECT_EQ(TempoNumber(0), 120);  // no division by zero
}

}  // namespace
}  // namespace tw::melody
