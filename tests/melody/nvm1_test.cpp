// NVM1 files and melody collections: layout, round trip, checks.
#include <gtest/gtest.h>

#include <cstring>

#include "MelodyTestUtil.h"
#include "RecordingUi.h"
#include "base/Cp949.h"
#include "melody/MelodyFiles.h"
#include "melody/Nvm1File.h"

namespace tw::melody {
namespace {

using testing::Note;
using testing::Rest;

// A collection holding a single melody record: key, tempo, title, and track 0's notes and rests
// turned into entries.
TEST(Nvm1Writer, LaysOutTheCollectionOfOneMelody) {
  Score s;
  s.title = "벨소리";
  s.key = 1;
  s.tempo = TempoFromNumber(120);
  s.tracks[0].items = {Note(kQuarter, 10), Note(kQuarter, 10), Rest(kEighth, true), Note(kThirtySecond, 0, true),
                       Note(kWhole, 7, false, "n")};
  s.tracks[1].items = {Note(kQuarter, 3)};  // only track 1 is written
  std::vector<uint8_t> b;
  EncodeNvm1(s, b, nullptr);
  // 128 header bytes plus 4 per entry; all five entries come from track 0.
  ASSERT_EQ(b.size(), 128u + 4 * 5);
  uint8_t header[32] = {};
  // 27 text bytes, then 0x1A at offset 27, then zeros up to 32.
  std::memcpy(header, "DA Rezera Dodi - DA Zivuriv", 27);
  header[27] = 0x1A;
  EXPECT_EQ(std::memcmp(b.data(), header, 32), 0);
  EXPECT_EQ(GetLE16(&b[32]), 1);
  EXPECT_EQ(GetLE16(&b[34]), 1);
  EXPECT_EQ(GetLE16(&b[36]), 2);
  // A 26-byte text field at 38; the title follows in code page 949 in a 32-byte field at 64.
  EXPECT_EQ(FieldText(&b[38], 26), "brinkle");
  EXPECT_EQ(FieldText(&b[64], 32), Utf8ToCp949("벨소리"));
  // One record. Its 16-byte title starts at 100.
  EXPECT_EQ(GetLE32(&b[96]), 1u);
  EXPECT_EQ(FieldText(&b[100], 16), Utf8ToCp949("벨소리"));
  EXPECT_EQ(GetLE16(&b[116]), 30);   // 120 sixteenths = 30 quarters per minute
  EXPECT_EQ(GetLE16(&b[118]), 10);   // G major
  // The entry count sits at 120, and the entries start at 128.
  EXPECT_EQ(GetLE32(&b[120]), 5u);
  EXPECT_EQ(GetLE32(&b[124]), 2u + 1 + 2 + 2 + 2);
  // Pairs of (length, tone). A quarter is 1000 and an eighth 500, so a dotted eighth is 750 and a
  // dotted thirty-second is 125 × 1.5 = 187.5, stored as 188. A rest uses tone 0xB0.
  const uint16_t want[5][2] = {{1000, 0x47}, {1000, 0x47}, {750, 0xB0}, {188, 0x57}, {4000, 0x4B}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(GetLE16(&b[size_t(128 + 4 * i)]), want[i][0]) << i;
    EXPECT_EQ(GetLE16(&b[size_t(130 + 4 * i)]), want[i][1]) << i;
  }
}

TEST(Nvm1Writer, ToneCodesCoverMidi55To91) {
  // The high nibble is pitch / 12 − 2 and the low nibble is pitch % 12. For example, 60 gives
  // 0x30, 55 gives 0x27 and 91 gives 0x57.
  EXPECT_EQ(ToneCodeForPitch(60), 0x30);
  EXPECT_EQ(ToneCodeForPitch(91), 0x57);
  EXPECT_EQ(ToneCodeForPitch(55), 0x27);
  // Pitches outside 55–91 all map to 0x57.
  EXPECT_EQ(ToneCodeForPitch(54), 0x57);
  EXPECT_EQ(ToneCodeForPitch(96), 0x57);
  EXPECT_EQ(PitchForToneCode(0x47), 79);
  EXPECT_EQ(PitchForToneCode(0xB0), -1);
  // A low nibble of 12 (0x3C) and the rest code 0xB0 have no pitch, so both give -1.
  EXPECT_EQ(PitchForToneCode(0x3C), -1);
}

TEST(Nvm1Writer, LongTitlesAreCutAtACharacterBoundary) {
  Score s;
  // Eight syllables at two bytes each. The 16-byte record field keeps seven of them (14 bytes) and
  // never splits one; the 32-byte field at 64 keeps all eight.
  s.title = "가나다라마바사아";  // 16 bytes in code page 949
  std::vector<uint8_t> b;
  EncodeNvm1(s, b, nullptr);
  EXPECT_EQ(FieldText(&b[100], 16), Utf8ToCp949("가나다라마바사"));
  EXPECT_EQ(FieldText(&b[64], 32), Utf8ToCp949("가나다라마바사아"));
}

TEST(Nvm1RoundTrip, SavedFileLoadsAndSavesByteForByte) {
  QTemporaryDir dir;
  tw::testing::RecordingUi ui;
  Score s;
  // A negative key must survive the round trip as -3.
  s.key = -3;
  s.tempo = TempoFromNumber(200);
  s.tracks[0].items = {Note(kQuarter, 10), Note(kEighth, 12, false, "#"), Rest(kSixteenth), Note(kHalf, 14, true, "b"),
                       Note(kThirtySecond, 9, false, "n"), Note(kWhole, 4), Rest(kQuarter, true), Note(kEighth, 11, true)};
  const std::string a = dir.filePath("tune.nvm1").toStdString();
  ASSERT_TRUE(Save(s, a, ui));
  Score loaded;
  ASSERT_TRUE(Open(a, loaded, ui));
  QDir().mkpath(dir.filePath("copy"));
  const std::string b = dir.filePath("copy/tune.nvm1").toStdString();
  ASSERT_TRUE(Save(loaded, b, ui));
  EXPECT_EQ(testing::ReadBytes(a), testing::ReadBytes(b));
  EXPECT_EQ(loaded.key, -3);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(Nvm1Check, AcceptsOurHeaderAndPcmSignatureAndChecksTheSize) {
  Score s;
  s.tracks[0].items = {Note(kQuarter, 10), Note(kQuarter, 11)};
  std::vector<uint8_t> ours;
  EncodeNvm1(s, ours, nullptr);
  std::vector<uint8_t> pcm = ours;
  // The "PC M" signature is accepted as well as the writer's header.
  std::memcpy(pcm.data(), "PC M", 4);
  std::vector<uint8_t> other = ours;
  other[0] = 'X';
  std::vector<uint8_t> longer = ours;
  // The size must equal 128 + 4 × count exactly, so one extra byte is refused.
  longer.push_back(0);
  std::vector<uint8_t> hugeCount = ours;
  PutLE32(&hugeCount[120], 0xC0000000u);  // 128 + 4 x count wraps in 32 bits
  std::vector<uint8_t> tiny(ours.begin(), ours.begin() + 40);
  struct Case {
    const char* name;
    const std::vector<uint8_t>& bytes;
    bool ok;
    const char* message;
  } cases[] = {
      {"our header", ours, true, nullptr},
      {"PC M", pcm, true, nullptr},
      {"other signature", other, false, "NVM1 파일이 아님니다."},
      {"one byte more", longer, false, "FilesizeError"},
      {"count past the end", hugeCount, false, "FilesizeError"},
      {"cut in the header", tiny, false, "FilesizeError"},
  };
  for (const Case& c : cases) {
    tw::testing::RecordingUi ui;
    // The caller passes the box title, so a message carries whatever title the caller gives.
    EXPECT_EQ(CheckNvm1(c.bytes.data(), c.bytes.size(), ui, "나만의 멜로디"), c.ok) << c.name;
    if (c.message) {
      ASSERT_EQ(ui.boxes.size(), 1u) << c.name;
      EXPECT_EQ(ui.boxes[0].text, c.message);
      EXPECT_EQ(ui.boxes[0].title, "나만의 멜로디");
    } else {
      EXPECT_TRUE(ui.boxes.empty()) << c.name;
    }
  }
}

TEST(Collection, RecordRunningPastTheEndIsRefused) {
  Score s;
  s.tracks[0].items = {Note(kQuarter, 10), Note(kQuarter, 11), Note(kQuarter, 12)};
  std::vector<uint8_t> one;
  EncodeNvm1(s, one, nullptr);
  // Two records: the first copied from the file, the second claiming more entries than remain.
  std::vector<uint8_t> two = one;
  // Appends a copy of the record from offset 100 as a second record, then sets the record count at
  // 96 to 2.
  two.insert(two.end(), one.begin() + 100, one.end());
  PutLE32(&two[96], 2);
  std::vector<HandsetMelody> melodies;
  EXPECT_TRUE(ReadCollection(two.data(), two.size(), melodies));
  EXPECT_EQ(melodies.size(), 2u);
  // A record's entry count sits 8 bytes before its entries, and the second record has 12 entry
  // bytes, three entries of 4.
  PutLE32(&two[two.size() - 12 - 8], 4);  // second record's entry count: 4 entries, 3 present
  EXPECT_FALSE(ReadCollection(two.data(), two.size(), melodies));
  // The first record is kept when the second one fails.
  EXPECT_EQ(melodies.size(), 1u);
  // A file one byte short of its last record is refused.
  EXPECT_FALSE(ReadCollection(one.data(), one.size() - 1, melodies));
}

TEST(Open, ChoosesByExtensionAndRefusesUnknownKinds) {
  QTemporaryDir dir;
  tw::testing::RecordingUi ui;
  Score s;
  // An unknown extension fails with one message box before any file is read.
  EXPECT_FALSE(Open(dir.filePath("x.wav").toStdString(), s, ui));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "알수없는 형식입니다.");
  EXPECT_EQ(ui.boxes[0].title, "멜로디 편집기");

  // A collection: the chooser picks the second melody.
  Score a, b;
  a.tracks[0].items = {Note(kQuarter, 10)};
  b.tracks[0].items = {Note(kHalf, 12), Note(kHalf, 13)};
  a.title = "first";
  b.title = "second";
  std::vector<uint8_t> ea, eb;
  EncodeNvm1(a, ea, nullptr);
  EncodeNvm1(b, eb, nullptr);
  // Builds a two-record collection and saves it under a .pcm extension.
  ea.insert(ea.end(), eb.begin() + 100, eb.end());
  PutLE32(&ea[96], 2);
  const std::string pcm = dir.filePath("set.pcm").toStdString();
  ASSERT_TRUE(SaveFileAtomically(pcm, ea));
  std::vector<std::string> offered;
  // The chooser gets the record titles and returns an index from 0, so 1 selects "second".
  ASSERT_TRUE(Open(pcm, s, ui, [&](const std::vector<std::string>& titles) {
    offered = titles;
    return 1;
  }));
  EXPECT_EQ(offered, (std::vector<std::string>{"first", "second"}));
  ASSERT_EQ(s.tracks[0].items.size(), 2u);
  // Melody b's two half notes were loaded.
  EXPECT_EQ(s.tracks[0].items[0].kind, kHalf);
}

}  // namespace
}  // namespace tw::melody
