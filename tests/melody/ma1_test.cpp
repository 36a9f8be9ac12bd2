// MA1 files: layout, round trip, the probe's checks and both loaders.
#include <gtest/gtest.h>

#include <cstring>

#include "MelodyTestUtil.h"
#include "RecordingUi.h"
#include "melody/Ma1File.h"
#include "melody/MelodyFiles.h"

namespace tw::melody {
namespace {

using testing::Note;
using testing::Rest;

// Bytes of an MA1 file made of a header and the given event words.
std::vector<uint8_t> Ma1Bytes(const std::vector<uint16_t>& words, uint16_t flags, uint16_t tempoWord = 72) {
  // Zero-filled, so every header byte not set below stays zero, and the event words start at
  // kMa1HeaderSize; the writer test finds them at 88.
  std::vector<uint8_t> b(kMa1HeaderSize + 2 * words.size(), 0);
  std::memcpy(b.data(), "ma1 ", 4);
  // The length field counts bytes: 84 plus two per word. For two words that is 88. The probe test
  // shows that a word count stored here loads the same.
  PutBE16(&b[4], uint16_t(84 + 2 * words.size()));
  // Instrument 0's two 8-byte voice halves go into part 0's slots of the tone blocks at 6 and 38.
  // The other parts' slots stay zero.
  FmVoice(0, &b[6], &b[38]);
  PutBE16(&b[72], tempoWord);
  // Tests pass flags 0 here, not the 0x8000 that the writer stores.
  PutBE16(&b[74], flags);
  for (size_t i = 0; i < words.size(); ++i) PutBE16(&b[kMa1HeaderSize + 2 * i], words[i]);
  return b;
}

// Four tracks using instruments 0, 40, 73 and 33, with dotted notes, sharps, flats, naturals and
// rests, key 2 and tempo 150. The round-trip and probe tests use it to exercise every field of an
// event word.
Score FourPartScore() {
  Score s;
  s.key = 2;
  s.tempo = TempoFromNumber(150);
  s.tracks[0].items = {Note(kQuarter, 10), Note(kEighth, 0, false, "#"), Note(kEighth, 3), Rest(kQuarter),
                       Note(kHalf, 2, true, "b"), Note(kSixteenth, 5), Note(kSixteenth, 6, false, "n"), Rest(kEighth)};
  s.tracks[1].items = {Rest(kHalf, false, 40), Note(kHalf, 14, false, "", 40), Note(kWhole, 16, false, "", 40)};
  s.tracks[2].items = {Note(kWhole, 20, true, "", 73), Note(kQuarter, 22, false, "", 73)};
  s.tracks[3].items = {Note(kEighth, 26, true, "", 33), Note(kSixteenth, 27, false, "", 33), Note(kHalf, 28, false, "", 33)};
  return s;
}

TEST(Ma1Writer, LaysOutHeaderToneBlockTempoFlagsAndEventWords) {
  Score s;
  s.tracks[0].items = {Note(kQuarter, 10)};  // G4: stored 66, low range
  s.tracks[1].items = {Note(kQuarter, 0, false, "", 24)};  // C6: stored 83, needs the high range
  std::vector<uint8_t> b;
  ASSERT_TRUE(EncodeMa1(s, b, nullptr));
  // Three words: part 1's switch to the high range, then one note for each part.
  ASSERT_EQ(b.size(), kMa1HeaderSize + 2 * 3);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "ma1 ");
  // 84 + 2 × 3 = 90.
  EXPECT_EQ(GetBE16(&b[4]), 84 + 2 * 3);
  uint8_t first[8], second[8];
  // Expected bytes for instrument 24. Part 1's slot sits 8 bytes into each tone block, so at 14
  // and 46.
  FmVoice(24, first, second);
  EXPECT_EQ(std::memcmp(&b[6 + 8], first, 8), 0);
  EXPECT_EQ(std::memcmp(&b[38 + 8], second, 8), 0);
  for (int i = 16; i < 32; ++i) EXPECT_EQ(b[size_t(6 + i)], 0) << "parts 2 and 3 carry no instrument";
  EXPECT_EQ(GetBE16(&b[70]), 0x0010);                 // part 1 -> voice 1
  // Integer division, 8728 / 120 = 72, which is the same as Ma1Bytes' default tempo word.
  EXPECT_EQ(GetBE16(&b[72]), 8728 / 120);             // tempo word
  EXPECT_EQ(GetBE16(&b[74]), 0x8000);                 // written by this editor
  // Bytes 76 to 87 are zero up to the first event word at 88.
  for (int i = 76; i < 88; ++i) EXPECT_EQ(b[size_t(i)], 0);
  // part 1 first: its switch to the high range, its note (83 - 61 = 22:
  // octave field 22 / 12 + 1 = 2, semitone 10 = code 14, step 0 with the short gate table, gate
  // 11), then part 0's note (66 - 37 = 29: octave 3, semitone 5 = code 7)
  // carrying the step of 12 ticks (index 7) and gate 11 (index 5).
  EXPECT_EQ(GetBE16(&b[88]), 0x3080 | 1 << 8 | 5);
  // Word layout as the expressions build it: octave in bits 14–15, code in 10–13, part in 8–9,
  // step index in 3–7, gate index in 0–2.
  EXPECT_EQ(GetBE16(&b[90]), (2 << 14) | (14 << 10) | (1 << 8) | (0 << 3) | 5);
  EXPECT_EQ(GetBE16(&b[92]), (3 << 14) | (7 << 10) | (0 << 8) | (7 << 3) | 5);
}

TEST(Ma1Writer, ASilentStepIsOneRestWord) {
  Score s;
  s.tracks[0].items = {Rest(kHalf), Note(kQuarter, 17)};
  std::vector<uint8_t> b;
  ASSERT_TRUE(EncodeMa1(s, b, nullptr));
  // The half rest and the quarter note take one word each, with no separate switch word.
  ASSERT_EQ(b.size(), kMa1HeaderSize + 4);
  EXPECT_EQ(GetBE16(&b[88]), 0x3080 | 9 << 3);  // 24 ticks
}

TEST(Ma1Writer, StreamTooLongForTheLengthFieldIsRefused) {
  Score s;
  // 40000 sixteenths give 80000 event bytes. 84 + 80000 cannot fit the 16-bit length field, so
  // both the encoder and SaveMa1 refuse.
  for (int i = 0; i < 40000; ++i) s.tracks[0].items.push_back(Note(kSixteenth, 10 + i % 5));
  std::vector<uint8_t> b;
  EXPECT_FALSE(EncodeMa1(s, b, nullptr));
  tw::testing::RecordingUi ui;
  QTemporaryDir dir;
  // SaveMa1 shows exactly one message box and leaves no file at the path.
  EXPECT_FALSE(SaveMa1(s, dir.filePath("long.ma1").toStdString(), ui));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_FALSE(FileExists(dir.filePath("long.ma1").toStdString()));
}

TEST(Ma1RoundTrip, SavedFileLoadsAndSavesByteForByte) {
  QTemporaryDir dir;
  tw::testing::RecordingUi ui;
  Score s = FourPartScore();
  const std::string a = dir.filePath("song.ma1").toStdString();
  ASSERT_TRUE(Save(s, a, ui));
  Score loaded;
  ASSERT_TRUE(Open(a, loaded, ui));
  // The title comes from the file name without its extension.
  EXPECT_EQ(loaded.title, "song");
  // The second copy keeps the same file name in another directory, so the loaded title stays
  // "song" and cannot make the bytes differ.
  QDir().mkpath(dir.filePath("again"));
  const std::string b = dir.filePath("again/song.ma1").toStdString();
  ASSERT_TRUE(Save(loaded, b, ui));
  // The bytes must match exactly. The score may spell pitches differently after loading, so the
  // loop below compares sounding pitch instead of items.
  EXPECT_EQ(testing::ReadBytes(a), testing::ReadBytes(b));
  EXPECT_TRUE(ui.boxes.empty());

  // The loaded score sounds like the original: same pitches, lengths, instruments.
  for (int t = 0; t < 4; ++t) {
    std::vector<std::pair<int, int>> want, got;
    for (const ScoreItem& it : s.tracks[size_t(t)].items)
      if (IsNoteKind(it.kind)) want.push_back({WrittenPitch(it.position, s.key, ItemAccidental(it), true), it.kind * 2 + it.dotted});
    for (const ScoreItem& it : loaded.tracks[size_t(t)].items)
      if (IsNoteKind(it.kind)) got.push_back({WrittenPitch(it.position, loaded.key, ItemAccidental(it), true), it.kind * 2 + it.dotted});
    EXPECT_EQ(got, want) << "track " << t;
    // Only the first item's instrument is compared, and only when the loaded track has an item.
    if (!loaded.tracks[size_t(t)].items.empty())
      EXPECT_EQ(loaded.tracks[size_t(t)].items[0].instrument, s.tracks[size_t(t)].items[0].instrument);
  }
  EXPECT_EQ(TempoNumber(loaded.tempo), 150);
}

TEST(Ma1Probe, ByteAndWordLengthFieldsLoadAlike) {
  Score s = FourPartScore();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodeMa1(s, bytes, nullptr));
  std::vector<uint8_t> words = bytes;
  // Rewrites the length field as a word count, (size − 4) / 2, in place of the byte count.
  PutBE16(&words[4], uint16_t((words.size() - 4) / 2));
  tw::testing::RecordingUi ui;
  size_t n1 = 0, n2 = 0;
  // The return value names the loader to pass to DecodeMa1; -1 means refused. Both forms choose
  // loader 0 and the same event count.
  EXPECT_EQ(ProbeMa1Data(bytes.data(), bytes.size(), ui, &n1), 0);
  EXPECT_EQ(ProbeMa1Data(words.data(), words.size(), ui, &n2), 0);
  // The event count equals the words after the header.
  EXPECT_EQ(n1, (bytes.size() - kMa1HeaderSize) / 2);
  EXPECT_EQ(n1, n2);
  Score a, b;
  DecodeMa1(bytes.data(), bytes.size(), n1, 0, a);
  DecodeMa1(words.data(), words.size(), n2, 0, b);
  std::vector<uint8_t> ea, eb;
  ASSERT_TRUE(EncodeMa1(a, ea, nullptr));
  ASSERT_TRUE(EncodeMa1(b, eb, nullptr));
  // Re-encoding either decode gives back the original bytes exactly.
  EXPECT_EQ(ea, bytes);
  EXPECT_EQ(eb, bytes);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(Ma1Probe, ChecksMagicAndSizeWithTheirMessages) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
    const char* message;
    size_t events;
  };
  // A good file of two event words, so its length field is 88.
  std::vector<uint8_t> good = Ma1Bytes({0x4467, 0x3080 | 7 << 3}, 0);
  std::vector<uint8_t> wrongMagic = good;
  wrongMagic[0] = 'M';
  std::vector<uint8_t> fieldPastEnd = good;
  PutBE16(&fieldPastEnd[4], 0x7FFF);  // counts far more words than the file holds
  // 60 bytes, shorter than the 88-byte header.
  std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 60);
  // A length field past the end still loads, with the count taken from the file size, but warns
  // first. Three bytes, too short even for the magic, fail as a wrong magic rather than a size
  // error.
  Case cases[] = {
      {"good", good, 1, nullptr, 2},
      {"wrong magic", wrongMagic, -1, "MA1 파일이 아님니다.", 0},
      {"three bytes", {'m', 'a', '1'}, -1, "MA1 파일이 아님니다.", 0},
      {"length field past the end", fieldPastEnd, 1, "FilesizeError", 2},
      {"header cut short", shortHeader, -1, "FilesizeError", 0},
  };
  for (const Case& c : cases) {
    tw::testing::RecordingUi ui;
    // Preset to 99 to show that the probe writes the count on every path, including 0 on refusal.
    size_t n = 99;
    EXPECT_EQ(ProbeMa1Data(c.bytes.data(), c.bytes.size(), ui, &n), c.result) << c.name;
    EXPECT_EQ(n, c.events) << c.name;
    if (c.message) {
      ASSERT_EQ(ui.boxes.size(), 1u) << c.name;
      EXPECT_EQ(ui.boxes[0].text, c.message);
      EXPECT_EQ(ui.boxes[0].title, "멜로디 편집기");
    } else {
      EXPECT_TRUE(ui.boxes.empty()) << c.name;
    }
  }
}

TEST(Ma1Probe, TiedRunAboveAWholeNoteSelectsLoaderZero) {
  const uint16_t tied = 0x4467;  // octave 1, code 1, part 0, step 16, gate 56
  const uint16_t plain = 0x4438; // octave 1, code 1, part 0, step 12, gate 1
  tw::testing::RecordingUi ui;
  // Quarter notes step 12 ticks, so a whole note is 48. A run of 44 stays below it and the probe
  // picks loader 1; a run of 60 exceeds it and picks loader 0.
  auto three = Ma1Bytes({tied, tied, plain}, 0);       // run 16 + 16 + 12 = 44
  auto four = Ma1Bytes({tied, tied, tied, plain}, 0);  // run 60
  EXPECT_EQ(ProbeMa1Data(three.data(), three.size(), ui), 1);
  EXPECT_EQ(ProbeMa1Data(four.data(), four.size(), ui), 0);
  // Loader 0 joins the tied words into one note, loader 1 keeps each.
  Score joined, separate;
  // Both decodes read all 4 words and differ only in the loader index.
  DecodeMa1(four.data(), four.size(), 4, 0, joined);
  DecodeMa1(four.data(), four.size(), 4, 1, separate);
  auto notes = [](const Score& s) {
    int n = 0;
    // Counts notes only; rests are left out.
    for (const ScoreItem& it : s.tracks[0].items) n += IsNoteKind(it.kind);
    return n;
  };
  EXPECT_EQ(notes(joined), 1);
  EXPECT_EQ(notes(separate), 4);
}

TEST(Ma1Loader, TempoWordZeroPlaysAt120) {
  auto b = Ma1Bytes({0x4438}, 0, 0);
  Score s;
  DecodeMa1(b.data(), b.size(), 1, 1, s);
  // A zero tempo word falls back to 120.
  EXPECT_EQ(TempoNumber(s.tempo), 120);
  auto c = Ma1Bytes({0x4438}, 0, 72);
  // The same score is reused; the second decode replaces its tempo.
  DecodeMa1(c.data(), c.size(), 1, 1, s);
  // A nonzero word w gives w × 6874, here 72 × 6874 = 494928.
  EXPECT_EQ(s.tempo, 72 * 6874);
}

TEST(Ma1Loader, ATrackStopsAtTheItemLimit) {
  std::vector<uint16_t> words(size_t(kMaxItems) + 5, 0x4438);  // quarter notes of part 0
  auto b = Ma1Bytes(words, 0);  // the length field wraps: the count comes from the size
  tw::testing::RecordingUi ui;
  size_t n = 0;
  ASSERT_EQ(ProbeMa1Data(b.data(), b.size(), ui, &n), 1);
  // The probe counts every word, kMaxItems + 5, from the file size.
  EXPECT_EQ(n, words.size());
  Score s;
  DecodeMa1(b.data(), b.size(), n, 1, s);
  // The decoder keeps the first kMaxItems items of the track and drops the rest.
  EXPECT_EQ(s.tracks[0].items.size(), size_t(kMaxItems));
}

TEST(Ma1Loader, UnreadableFileShowsCannotOpen) {
  tw::testing::RecordingUi ui;
  Score s;
  // A path that cannot be read fails with one message box that carries the editor's title.
  EXPECT_FALSE(LoadMa1("no/such/file.ma1", s, ui));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "파일을 열 수 없습니다.");
  EXPECT_EQ(ui.boxes[0].title, "멜로디 편집기");
}

}  // namespace
}  // namespace tw::melody
