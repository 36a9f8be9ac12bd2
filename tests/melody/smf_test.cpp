// Standard MIDI File export: exact bytes, and what independent readers and
// players make of the file.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

#include "MelodyTestUtil.h"
#include "RecordingUi.h"
#include "melody/MelodyFiles.h"
#include "melody/SmfFile.h"

namespace tw::melody {
namespace {

using testing::Note;
using testing::Rest;

// Builds the expected byte strings from int literals; each value is cut to one byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int x : v) out.push_back(uint8_t(x));
  return out;
}
void Append(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { a.insert(a.end(), b.begin(), b.end()); }
// Copies the characters without the ending zero, as the file stores them.
void AppendText(std::vector<uint8_t>& a, const char* s) { a.insert(a.end(), s, s + std::strlen(s)); }

// The header chunk has length 6, format 1, five tracks (one conductor and four parts) and 120
// ticks per quarter note.
TEST(SmfExport, WritesHeaderConductorAndNoteEventsByteForByte) {
  Score s;
  s.title = "ab";
  s.tracks[0].items = {Rest(kQuarter), Note(kQuarter, 10), Note(kEighth, 10, true, "#"), Rest(kEighth),
                       Note(kQuarter, 10, false, "", 5), Rest(kHalf, false, 5)};
  std::vector<uint8_t> got;
  EncodeSmf(s, got, nullptr);

  std::vector<uint8_t> want = Bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 5, 0, 120});
  // The conductor track body is 56 bytes long, and its length field fits in the last byte.
  Append(want, Bytes({'M', 'T', 'r', 'k', 0, 0, 0, 2 + 54}));
  Append(want, Bytes({0x00, 0xFF, 0x21, 0x01, 0x00, 0x00, 0xFF, 0x01, 0x02, 'a', 'b', 0x00, 0xFF, 0x02, 0x10}));
  AppendText(want, "(C) Telvanaworks");
  Append(want, Bytes({0x00, 0xFF, 0x51, 0x03, 0x1E, 0x84, 0x80,  // 4 x 500000 us per quarter
                      0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8, 0x00, 0xFF, 0x59, 0x02, 0, 0, 0x00, 0xFF, 0x2F, 0x00}));
  // Each part track starts with port 1 and its track name, then a program change on its own
  // channel.
  std::vector<uint8_t> track1 = Bytes({0x00, 0xFF, 0x21, 0x01, 0x01, 0x00, 0xFF, 0x03, 0x07});
  AppendText(track1, "Track 1");
  // Position 10 with the shift is 67, and the sharp raises it to 68. A velocity of 0 ends a note.
  // The half rest is 240 ticks, written as the variable-length bytes 0x81 0x70, because 1 * 128 +
  // 112 = 240.
  Append(track1, Bytes({0x00, 0xC0, 0,
                        120, 0x90, 67, 110, 120, 67, 0,  // the leading rest is the first delta
                        0, 68, 110, 90, 68, 0,           // dotted eighth with its sharp, running status
                        60, 0xC0, 5,                     // the rest's ticks, then the instrument change
                        0, 0x90, 67, 110, 120, 67, 0,    // status again after the program change
                        0x81, 0x70, 0xFF, 0x2F, 0x00})); // trailing half rest before the end
  // Track 1 fits in 255 bytes, so only the last byte of its length field is set.
  Append(want, Bytes({'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(track1.size())}));
  Append(want, track1);
  for (int t = 2; t <= 4; ++t) {
    std::vector<uint8_t> empty = Bytes({0x00, 0xFF, 0x21, 0x01, 0x01, 0x00, 0xFF, 0x03, 0x07});
    AppendText(empty, ("Track " + std::to_string(t)).c_str());
    // Track t uses channel t - 1 and program 0.
    Append(empty, Bytes({0x00, 0xC0 | (t - 1), 0, 0x00, 0xFF, 0x2F, 0x00}));  // only rests: a single 0 delta
    Append(want, Bytes({'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(empty.size())}));
    Append(want, empty);
  }
  EXPECT_EQ(got, want);
}

// A score with leading rests, dots, accidentals, a key and an instrument change.
Score ExportScore() {
  // Key 2 is D major. Track 2 has only rests before its first note. Track 3 starts with a dotted
  // sixteenth rest, so its note begins at 22 ticks.
  Score s;
  s.key = 2;
  s.tempo = TempoFromNumber(240);
  s.tracks[0].items = {Rest(kHalf), Note(kQuarter, 10), Note(kEighth, 11, true, "b"), Note(kSixteenth, 12),
                       Note(kWhole, 13, true, "n"), Rest(kQuarter, true), Note(kThirtySecond, 9, true)};
  s.tracks[1].items = {Note(kHalf, 14, true, "", 40), Note(kQuarter, 15, false, "#", 41), Rest(kEighth, false, 41),
                       Note(kEighth, 16, false, "", 41)};
  s.tracks[2].items = {Rest(kWhole, false, 32), Rest(kWhole, false, 32), Note(kWhole, 20, false, "", 32)};
  s.tracks[3].items = {Rest(kSixteenth, true), Note(kQuarter, 28)};
  return s;
}

struct ExpectedNote {
  // The start tick, the MIDI pitch and the length in ticks of one note.
  int tick, pitch, length;
};
// Works out the expected notes straight from the score, without using the encoder. A whole note is
// 480 ticks, and each shorter kind is half the one before. Dotted lengths are 3/2 of the plain
// ones, and 15 * 3 / 2 = 22.5 is cut to 22. Rests move the tick forward but add no entry. Pitches
// use the shifted file-writer rule.
std::vector<ExpectedNote> ExpectedNotes(const Track& track, int key) {
  static const int plain[] = {480, 240, 120, 60, 30, 15}, dotted[] = {720, 360, 180, 90, 45, 22};
  std::vector<ExpectedNote> v;
  int tick = 0;
  for (const ScoreItem& it : track.items) {
    // kind % 6 picks the column in the length tables.
    int len = it.dotted ? dotted[it.kind % 6] : plain[it.kind % 6];
    if (IsNoteKind(it.kind)) v.push_back({tick, WrittenPitch(it.position, key, ItemAccidental(it), true), len});
    tick += len;
  }
  return v;
}

TEST(SmfExport, IndependentReaderSeesHeaderMetasTempoTracksAndNotes) {
  // The test is skipped, not failed, when python3 or the mido module is missing.
  if (!FileExists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  std::string out;
  if (testing::RunCommand("/usr/bin/python3 -c 'import mido'", out) != 0) GTEST_SKIP() << "python3-mido is not installed";
  QTemporaryDir dir;
  tw::testing::RecordingUi ui;
  Score s = ExportScore();
  const std::string mid = dir.filePath("export.mid").toStdString();
  ASSERT_TRUE(Save(s, mid, ui));
  // The checker script prints the reader's view of the file as JSON; on a failure, its output is
  // shown.
  ASSERT_EQ(testing::RunCommand("/usr/bin/python3 " MELODY_TEST_DIR "/smf_check.py " + mid, out), 0) << out;
  QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
  ASSERT_FALSE(root.isEmpty()) << out;
  EXPECT_EQ(root["type"].toInt(), 1);
  EXPECT_EQ(root["ticks_per_beat"].toInt(), 120);
  QJsonArray tracks = root["tracks"].toArray();
  ASSERT_EQ(tracks.size(), 5);

  // Conductor: port, title, rights, tempo 4 x tempo, 4/4, D major, end.
  QJsonArray c = tracks[0].toArray();
  QStringList types;
  for (const auto& m : c) types << m.toObject()["type"].toString();
  EXPECT_EQ(types, (QStringList{"midi_port", "text", "copyright", "set_tempo", "time_signature", "key_signature", "end_of_track"}));
  EXPECT_EQ(c[1].toObject()["text"].toString(), "export");
  EXPECT_EQ(c[2].toObject()["text"].toString(), "(C) Telvanaworks");
  // The tempo meta event holds four times the score's tempo value.
  EXPECT_EQ(c[3].toObject()["tempo"].toInt(), 4 * s.tempo);
  EXPECT_EQ(c[4].toObject()["numerator"].toInt(), 4);
  EXPECT_EQ(c[4].toObject()["denominator"].toInt(), 4);
  // Key 2 must reach the reader as D.
  EXPECT_EQ(c[5].toObject()["key"].toString(), "D");
  for (const auto& m : c) EXPECT_EQ(m.toObject()["tick"].toInt(), 0);

  // Part tracks 1 to 4 must each use channel t, and their first program must match the instrument
  // of the part's first item.
  for (int t = 0; t < 4; ++t) {
    QJsonArray tr = tracks[t + 1].toArray();
    ASSERT_GE(tr.size(), 4) << t;
    EXPECT_EQ(tr[0].toObject()["type"].toString(), "midi_port");
    EXPECT_EQ(tr[0].toObject()["port"].toInt(), 1);
    EXPECT_EQ(tr[1].toObject()["type"].toString(), "track_name");
    EXPECT_EQ(tr[2].toObject()["type"].toString(), "program_change");
    EXPECT_EQ(tr[2].toObject()["program"].toInt(), s.tracks[size_t(t)].items[0].instrument);
    EXPECT_EQ(tr[2].toObject()["channel"].toInt(), t);
    std::vector<ExpectedNote> got;
    std::map<int, int> onAt;
    // Matches note-ons with velocity above 0 to the next note-off, or note-on with velocity 0, of
    // the same pitch. This rebuilds each note's start and length.
    for (const auto& v : tr) {
      QJsonObject m = v.toObject();
      if (m["type"] == "note_on" && m["velocity"].toInt() > 0) {
        EXPECT_EQ(m["velocity"].toInt(), 110);
        EXPECT_EQ(m["channel"].toInt(), t);
        onAt[m["note"].toInt()] = m["tick"].toInt();
      } else if (m["type"] == "note_on" || m["type"] == "note_off") {
        int on = onAt[m["note"].toInt()];
        got.push_back({on, m["note"].toInt(), m["tick"].toInt() - on});
      }
    }
    std::vector<ExpectedNote> want = ExpectedNotes(s.tracks[size_t(t)], s.key);
    ASSERT_EQ(got.size(), want.size()) << "track " << t;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].tick, want[i].tick) << "track " << t << " note " << i;
      EXPECT_EQ(got[i].pitch, want[i].pitch) << "track " << t << " note " << i;
      EXPECT_EQ(got[i].length, want[i].length) << "track " << t << " note " << i;
    }
  }
  // Track 2's instrument change reaches the reader.
  bool sawChange = false;
  // Part 1's dotted half note lasts 360 ticks, so the change to program 41 must come at tick 360,
  // before the quarter note.
  for (const auto& v : tracks[2].toArray())
    if (v.toObject()["type"] == "program_change" && v.toObject()["program"].toInt() == 41) sawChange = v.toObject()["tick"].toInt() == 360;
  EXPECT_TRUE(sawChange);
}

// Plays the exported file through timidity into a WAV file. The output must contain none of the
// listed word fragments, and channel 0 must be louder than an RMS of 10.
TEST(SmfExport, PlaysInTimidityWithoutAWarning) {
  if (!FileExists("/usr/bin/timidity")) GTEST_SKIP() << "timidity is not installed";
  QTemporaryDir dir;
  tw::testing::RecordingUi ui;
  Score s = ExportScore();
  const std::string mid = dir.filePath("export.mid").toStdString();
  const std::string wav = dir.filePath("export.wav").toStdString();
  ASSERT_TRUE(Save(s, mid, ui));
  // Debian's default configuration names a sound font package that may be
  // missing; the small General MIDI set is the fallback.
  std::string config = FileExists("/etc/timidity/fluidr3_gm.cfg") ? "" : "-c /etc/timidity/timgm6mb.cfg ";
  std::string out;
  ASSERT_EQ(testing::RunCommand("timidity " + config + "-Ow -o " + wav + " " + mid, out), 0) << out;
  // Each fragment leaves off its first letter, so both the capitalised and lower-case forms of the
  // word match.
  for (const char* bad : {"arning", "rror", "llegal", "orrupt", "runcat", "nknown"})
    EXPECT_EQ(out.find(bad), std::string::npos) << bad << " in:\n" << out;
  testing::Wav w;
  ASSERT_TRUE(testing::ReadWav(wav, w));
  EXPECT_GT(testing::Rms(w.Channel0(0, w.Frames())), 10.0);
}

TEST(SmfImport, ExportedFileReadsBackIntoTheSameScore) {
  QTemporaryDir dir;
  tw::testing::RecordingUi ui;
  Score s = ExportScore();
  const std::string mid = dir.filePath("back.mid").toStdString();
  ASSERT_TRUE(Save(s, mid, ui));
  Score back;
  // Saves the file, reads it back, and compares the key, the tempo, and each part's note pitches
  // and lengths.
  ASSERT_TRUE(Open(mid, back, ui));
  EXPECT_EQ(back.key, s.key);
  EXPECT_EQ(back.tempo, s.tempo);
  for (int t = 0; t < 4; ++t) {
    std::vector<ExpectedNote> a = ExpectedNotes(s.tracks[size_t(t)], s.key), b = ExpectedNotes(back.tracks[size_t(t)], back.key);
    ASSERT_EQ(a.size(), b.size()) << t;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].pitch, b[i].pitch);
      EXPECT_EQ(a[i].length, b[i].length);
    }
  }
  // Not a MIDI file, and a chunk that runs past the end.
  std::vector<uint8_t> bytes = testing::ReadBytes(mid);
  Score x;
  // Ten bytes are shorter than the 14-byte header chunk, so decoding fails.
  EXPECT_FALSE(DecodeSmf(bytes.data(), 10, x));
  // Offset 18 is the length field of the first track chunk, after the 14-byte header and "MTrk".
  // Setting it to 0x7FFFFFF0 claims more data than the file holds, and the decoder must refuse the
  // file.
  PutBE32(&bytes[18], 0x7FFFFFF0);
  EXPECT_FALSE(DecodeSmf(bytes.data(), bytes.size(), x));
}

}  // namespace
}  // namespace tw::melody
