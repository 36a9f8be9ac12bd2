// Play lists, the timing of live playback, rendering to WAV on both paths,
// and the players' lifecycle.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <mutex>

#include "MelodyTestUtil.h"
#include "RecordingUi.h"
#include "base/Wait.h"
#include "melody/MelodyPlayer.h"
#include "melody/Nvm1File.h"
#include "melody/PlayList.h"
#include "melody/Render.h"
#include "melody/Timeline.h"

namespace tw::melody {
namespace {

using testing::Note;
using testing::Rest;

HandsetMelody Melody(uint16_t tempoWord, std::vector<HandsetEntry> entries) {
  HandsetMelody m;
  m.tempoWord = tempoWord;
  m.entries = std::move(entries);
  return m;
}

// The smallest loadable file: the "PC M" signature, one record, a tempo word at 116, an entry
// count at 120 and the entries from 128. The title and other fields stay zero.
std::vector<uint8_t> Nvm1Bytes(const HandsetMelody& m) {
  std::vector<uint8_t> b(128 + 4 * m.entries.size(), 0);
  std::memcpy(b.data(), "PC M", 4);
  PutLE32(&b[96], 1);
  PutLE16(&b[116], m.tempoWord);
  PutLE32(&b[120], uint32_t(m.entries.size()));
  for (size_t i = 0; i < m.entries.size(); ++i) {
    PutLE16(&b[128 + 4 * i], m.entries[i].length);
    PutLE16(&b[130 + 4 * i], m.entries[i].tone);
  }
  return b;
}

TEST(PlayList, ConvertsToneCodesAndDelays) {
  struct Case {
    uint16_t tone;
    int code;
  } cases[] = {{0x27, 82}, {0x2B, 86}, {0x2C, -1}, {0x30, 87}, {0x3B, 98}, {0x40, 99}, {0x4B, 110},
               {0x50, 111}, {0x57, 118}, {0x58, -1}, {0xB0, 135}, {0x26, -1}, {0xB3, -1}};
  for (const Case& c : cases) EXPECT_EQ(PlayCodeForTone(c.tone), c.code) << std::hex << c.tone;
  EXPECT_EQ(ToneFrequency(82), 392);
  EXPECT_EQ(ToneFrequency(97), 923);
  EXPECT_EQ(ToneFrequency(118), 3136);
  // Code 135, the rest, has frequency 0 and sounds silent.
  EXPECT_EQ(ToneFrequency(135), 0);

  // 0xB4 and 0x58 have no play code, so they are left out. Each delay is length × 60 / tempo word,
  // truncated: 125 × 60 / 120 = 62.5 becomes 62.
  auto list = BuildPlayList(Melody(120, {{1000, 0x30}, {500, 0xB0}, {250, 0xB4}, {750, 0x58}, {125, 0x57}}));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].code, 87);
  EXPECT_EQ(list[0].delayMs, 500u);  // 1000 x 60 / 120
  EXPECT_EQ(list[1].code, 135);
  EXPECT_EQ(list[1].delayMs, 250u);
  EXPECT_EQ(list[2].code, 118);
  EXPECT_EQ(list[2].delayMs, 62u);
  // An end marker with zero delay always closes the list.
  EXPECT_EQ(list[3].code, kPlayEnd);
  EXPECT_EQ(list[3].delayMs, 0u);
}

TEST(PlayList, KeepsTheFirst126EntriesOfALongerList) {
  std::vector<HandsetEntry> entries;
  for (int i = 0; i < 300; ++i) entries.push_back({250, uint16_t(0x30 + i % 12)});
  auto list = BuildPlayList(Melody(60, entries));
  // 126 entries are kept out of 300, plus the end marker, for 127.
  ASSERT_EQ(list.size(), 127u);
  for (size_t i = 0; i < 126; ++i) EXPECT_EQ(list[i].code, 87 + int(i % 12)) << i;
  EXPECT_EQ(list[126].code, kPlayEnd);
}

TEST(PlayList, RepeatSectionPlaysTwice) {
  // A B [C D] E, with a nested section: F [G [H] I] J
  auto list = BuildPlayList(Melody(60, {{100, 0x30}, {100, 0x32}, {0, 0xB1}, {100, 0x34}, {100, 0x35}, {0, 0xB2},
                                        {100, 0x37}, {0, 0xB1}, {100, 0x39}, {0, 0xB1}, {100, 0x3B}, {0, 0xB2},
                                        {100, 0x40}, {0, 0xB2}, {0, 0xB2}, {100, 0x42}}));
  std::vector<int> codes;
  for (const auto& e : list) codes.push_back(e.code);
  // 0xB1 opens a section and 0xB2 closes it. The inner one-note section plays twice inside each of
  // the outer section's two passes. The extra 0xB2 before the last note changes nothing.
  std::vector<int> want = {87, 89, 91, 92, 91, 92, 94,  // the section C D twice; a stray end is ignored
                           96, 98, 98, 99, 96, 98, 98, 99, 101, kPlayEnd};
  EXPECT_EQ(codes, want);
}

TEST(PlayList, TempoWordZeroDoesNotDivideByZero) {
  auto list = BuildPlayList(Melody(0, {{1000, 0x30}}));
  // A zero tempo word is replaced by kDefaultTempoWord before dividing.
  EXPECT_EQ(list[0].delayMs, 1000u * 60 / kDefaultTempoWord);
}

TEST(PlayList, FileChecksUseTheLibraryTitle) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("x.nvm1").toStdString();
  std::vector<uint8_t> b = Nvm1Bytes(Melody(60, {{1000, 0x30}}));
  // Breaking the signature makes the library loader refuse the file.
  b[0] = 'Q';
  ASSERT_TRUE(SaveFileAtomically(path, b));
  tw::testing::RecordingUi ui;
  std::vector<PlayEntry> list;
  EXPECT_FALSE(LoadHandsetMelody(path, list, ui));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "NVM1 파일이 아님니다.");
  // The library loader's messages carry its own title, not the editor's.
  EXPECT_EQ(ui.boxes[0].title, "나만의 멜로디");
}

TEST(LiveTiming, UnitsAndDelays) {
  // A whole note is 128 units, so a dotted whole is 192, a dotted quarter is 48 and a
  // thirty-second is 4.
  EXPECT_EQ(LiveUnits(ScoreSymbol::NoteWholeDotted), 192u);
  EXPECT_EQ(LiveUnits(ScoreSymbol::RestThirtySecond), 4u);
  EXPECT_EQ(LiveUnits(ScoreSymbol::NoteQuarterDotted), 48u);
  // delay = units × tempo / 8500: 32 × 500000 / 8500 = 1882 ms.
  EXPECT_EQ(LiveDelayMs(32, 500000), 32u * 500000 / 8500);
  // 4 × 1000 / 8500 truncates to 0, so the delay is raised to kTimerResolutionMs.
  EXPECT_EQ(LiveDelayMs(4, 1000), kTimerResolutionMs);  // never below the resolution
}

TEST(LiveTiming, ScoreEventsFollowTheTickAndDelayArithmetic) {
  Score s;
  s.key = 1;
  s.tempo = 85000;  // 10 ms per live unit
  s.tracks[0].items = {Rest(kEighth), Note(kQuarter, 4), Note(kEighth, 4, false, "n"), Note(kWhole, 7, true, "", 7)};
  s.tracks[1].items = {Note(kHalf, 7, false, "#", 20)};
  Timeline tl = ScoreTimeline(s, nullptr);
  std::vector<std::tuple<uint32_t, int, int, int>> got;
  // 2-byte messages such as program changes get -1 as the third field.
  for (const auto& e : tl.events) got.push_back({e.ms, e.bytes[0], e.bytes[1], e.size == 3 ? e.bytes[2] : -1});
  // Notes start after a 100 ms lead-in and each track uses its own channel at velocity 64. The
  // eighth rest adds 160 ms (note on at 260), the quarter 320 ms (580) and the eighth 160 ms
  // (740). The half on track 1 also ends at 740. Instrument 7 brings a new program change at 740
  // before the dotted whole, which ends at 740 + 1920 = 2660.
  std::vector<std::tuple<uint32_t, int, int, int>> want = {
      {0, 0xC0, 0, -1}, {0, 0xC1, 20, -1}, {0, 0xC2, 0, -1}, {0, 0xC3, 0, -1},  // each track's program
      {100, 0x91, 85, 64},                       // C6 sharp on channel 1
      {260, 0x90, 90, 64},                       // after the eighth rest: F#6 in G major
      {580, 0x80, 90, 0}, {580, 0x90, 89, 64},   // the natural ignores the key
      {740, 0x80, 89, 0}, {740, 0x81, 85, 0}, {740, 0xC0, 7, -1}, {740, 0x90, 84, 64},
      {2660, 0x80, 84, 0},                       // dotted whole: 192 units
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(tl.durationMs, 2660u);
  // The last event carries progress 100.
  EXPECT_EQ(tl.events.back().progress, 100u);
}

TEST(LiveTiming, HandsetEventsOnTheMidiPath) {
  // Play code c becomes MIDI note c − 15 (82 → 67, 118 → 103) at velocity 96, after program 20 and
  // the 100 ms lead-in. A rest only moves time on. The 2 ms entry's note-off comes 5 ms after its
  // note-on. Entries after kPlayEnd are not played.
  std::vector<PlayEntry> list = {{82, 200}, {kPlayRest, 100}, {118, 2}, {kPlayEnd, 0}, {90, 100}};
  Timeline tl = HandsetTimeline(list);
  std::vector<std::tuple<uint32_t, int, int, int>> got;
  for (const auto& e : tl.events) got.push_back({e.ms, e.bytes[0], e.bytes[1], e.size == 3 ? e.bytes[2] : -1});
  std::vector<std::tuple<uint32_t, int, int, int>> want = {
      {0, 0xC0, 20, -1}, {100, 0x90, 67, 96}, {300, 0x80, 67, 0}, {400, 0x90, 103, 96}, {405, 0x80, 103, 0}};
  EXPECT_EQ(got, want);
}

// --- rendering ----------------------------------------------------------

TEST(Render, TonePathGivesTheTableFrequencyForEachEntryForItsDelay) {
  QTemporaryDir dir;
  const std::string nvm1 = dir.filePath("tones.nvm1").toStdString();
  const std::string wav = dir.filePath("tones.wav").toStdString();
  // Quarter notes at 120 per minute: 500 ms each; an eighth rest: 250 ms.
  std::vector<HandsetEntry> entries = {{1000, 0x27}, {1000, 0x37}, {500, 0xB0}, {1000, 0x41}, {500, 0x4A}, {1000, 0x57}};
  ASSERT_TRUE(SaveFileAtomically(nvm1, Nvm1Bytes(Melody(120, entries))));
  tw::testing::RecordingUi ui;
  // true selects the tone path.
  ASSERT_TRUE(RenderMelodyFile(nvm1, wav, true, ui));
  testing::Wav w;
  ASSERT_TRUE(testing::ReadWav(wav, w));
  ASSERT_EQ(w.rate, 44100);
  ASSERT_EQ(w.channels, 1);
  const int expectFreq[] = {392, 784, 0, 1109, 1865, 3136};
  const uint32_t delays[] = {500, 500, 250, 500, 250, 500};
  uint32_t startMs = 0;
  for (int i = 0; i < 6; ++i) {
    // Each entry's sample range comes from its start and end in ms, scaled by 44100 / 1000.
    size_t from = size_t(startMs) * 44100 / 1000, to = size_t(startMs + delays[i]) * 44100 / 1000;
    startMs += delays[i];
    auto seg = w.Channel0(from, to);
    if (expectFreq[i] == 0) {
      EXPECT_EQ(testing::Rms(seg), 0.0) << "rest " << i;
      continue;
    }
    double f = testing::DominantFrequency(seg, w.rate);
    // Allows 1% frequency error, since the frequency is measured from one segment.
    EXPECT_NEAR(f, expectFreq[i], expectFreq[i] * 0.01) << "entry " << i;
    // A nonzero first sample shows that the tone starts at full level at the entry boundary.
    EXPECT_NE(seg.front(), 0.0) << "entry " << i << " sounds from its first sample";
  }
  // The tone path adds nothing beyond the entry delays: no lead-in and no tail.
  EXPECT_EQ(w.Frames(), size_t(startMs) * 44100 / 1000);
}

TEST(Render, MidiPathIsAudibleAndAsLongAsThePlayback) {
  QTemporaryDir dir;
  tw::testing::RecordingUi ui;
  Score s;
  s.tempo = 85000;  // 10 ms per unit: quarter 320 ms
  s.tracks[0].items = {Note(kQuarter, 10), Note(kQuarter, 11), Rest(kQuarter), Note(kHalf, 12)};
  s.tracks[1].items = {Note(kWhole, 17, false, "", 48)};
  const std::string wav = dir.filePath("score.wav").toStdString();
  Timeline tl = ScoreTimeline(s, &ui);
  // A 100 ms lead-in, then track 0 for 320 + 320 + 320 + 640 = 1600 ms. Track 1's whole note, 1280
  // ms, ends sooner and so sets no limit.
  ASSERT_EQ(tl.durationMs, 100u + 1600);
  ASSERT_TRUE(RenderTimelineToWav(tl, wav));
  testing::Wav w;
  ASSERT_TRUE(testing::ReadWav(wav, w));
  EXPECT_EQ(w.rate, 44100);
  double seconds = double(w.Frames()) / w.rate;
  // The WAV runs kRenderTailMs past the last event.
  EXPECT_NEAR(seconds, (100 + 1600 + kRenderTailMs) / 1000.0, 0.01);
  // The first 90 ms lie inside the 100 ms lead-in.
  EXPECT_LT(testing::Rms(w.Channel0(0, 44100 * 90 / 1000)), 1.0) << "silent before the first note";
  // 150–400 ms falls inside the first quarter (100–420). 1100–1350 ms falls inside the half note
  // (1060–1700).
  EXPECT_GT(testing::Rms(w.Channel0(44100 * 150 / 1000, 44100 * 400 / 1000)), 100.0);
  EXPECT_GT(testing::Rms(w.Channel0(44100 * 1100 / 1000, 44100 * 1350 / 1000)), 100.0);
  // No ".rendering" working file is left beside the output.
  EXPECT_FALSE(FileExists(wav + ".rendering"));
}

TEST(Render, HandsetMelodyOnTheMidiPathPlaysTheFirst126Entries) {
  QTemporaryDir dir;
  std::vector<HandsetEntry> entries;
  // 125 × 60 / 120 = 62.5, so each entry gets 62 ms.
  for (int i = 0; i < 200; ++i) entries.push_back({125, uint16_t(0x30 + i % 12)});  // 62 ms each at 120
  const std::string nvm1 = dir.filePath("long.nvm1").toStdString();
  const std::string wav = dir.filePath("long.wav").toStdString();
  ASSERT_TRUE(SaveFileAtomically(nvm1, Nvm1Bytes(Melody(120, entries))));
  tw::testing::RecordingUi ui;
  ASSERT_TRUE(RenderMelodyFile(nvm1, wav, false, ui));
  testing::Wav w;
  ASSERT_TRUE(testing::ReadWav(wav, w));
  // 100 ms lead-in + 126 × 62 ms = 7912 ms, plus the tail. Entries past 126 add nothing.
  EXPECT_NEAR(double(w.Frames()) / w.rate, (100 + 126 * 62 + kRenderTailMs) / 1000.0, 0.01);
  EXPECT_GT(testing::Rms(w.Channel0(44100 * 1, 44100 * 7)), 100.0);
}

// --- players ------------------------------------------------------------

struct SinkLog {
  // Guards events and allNotesOff. The test reads them under the same lock while playback may
  // still be sending.
  std::mutex mutex;
  std::vector<std::pair<uint32_t, TimedEvent>> events;  // (ms since the log started, event)
  int allNotesOff = 0;
  int opened = 0;
  // Set when the log is built; Now() gives the ms elapsed since then.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  uint32_t Now() const {
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  }
};

class RecordingSink : public IMidiSink {
 public:
  // Keeps a reference, so the log must outlive every sink the factory makes.
  explicit RecordingSink(SinkLog& log) : m_log(log) {}
  void Send(const TimedEvent& e) override {
    std::lock_guard<std::mutex> lock(m_log.mutex);
    m_log.events.push_back({m_log.Now(), e});
  }
  void AllNotesOff() override {
    std::lock_guard<std::mutex> lock(m_log.mutex);
    ++m_log.allNotesOff;
  }

 private:
  SinkLog& m_log;
};

MidiSinkFactory Factory(SinkLog& log) {
  // Each call counts one open and returns a new sink that writes into the same log.
  return [&log]() -> std::unique_ptr<IMidiSink> {
    ++log.opened;
    return std::make_unique<RecordingSink>(log);
  };
}

TEST(Player, SendsTheScoreOnTimeAndEnds) {
  SinkLog log;
  tw::testing::RecordingUi ui;
  CMelodyPlayer player(ui, Factory(log), nullptr);
  Score s;
  s.tempo = 85000;
  s.tracks[0].items = {Note(kQuarter, 10), Note(kQuarter, 11)};
  ASSERT_TRUE(player.PlayScore(s));
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_EQ(ui.progressTexts.back(), "연주중...");
  // Polls for up to about 3 s for playback to end.
  for (int i = 0; i < 300 && player.IsPlaying(); ++i) SleepMs(10);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.Progress(), 100);
  std::lock_guard<std::mutex> lock(log.mutex);
  // Four program changes at 0, then note on at 100, off and on at 420, and off at 740.
  ASSERT_EQ(log.events.size(), 8u);  // 4 programs, 2 x (on, off)
  const uint32_t want[] = {0, 0, 0, 0, 100, 420, 420, 740};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(log.events[i].second.ms, want[i]);
    // An event may arrive at most 2 ms before its time and less than 150 ms after it.
    EXPECT_GE(log.events[i].first + 2, want[i]) << "event " << i << " went out early";
    EXPECT_LT(log.events[i].first, want[i] + 150) << "event " << i << " went out late";
  }
}

TEST(Player, NewStartStopsThePreviousWithAPauseAndStopSilencesAll) {
  // Uses real-length waits so the pause between playbacks can be measured; scale 0 is set again at
  // the end.
  SetWaitScale(1.0);
  SinkLog log;
  tw::testing::RecordingUi ui;
  CMelodyPlayer player(ui, Factory(log), nullptr);
  Score s;
  // 500000 / 8500 is about 58 ms per unit, so the whole note lasts about 7.5 s and is still
  // sounding at the second start.
  s.tempo = 500000;  // long notes
  s.tracks[0].items = {Note(kWhole, 10)};
  ASSERT_TRUE(player.PlayScore(s));
  SleepMs(150);
  auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(player.PlayScore(s));
  auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
  // A second PlayScore silences the first playback and waits between 300 ms and 1 s before it
  // returns.
  EXPECT_GE(pause, 300);
  EXPECT_LT(pause, 1000);
  // Each start opens a new sink from the factory.
  EXPECT_EQ(log.opened, 2);
  EXPECT_EQ(log.allNotesOff, 1);  // the first playback was silenced
  player.StopPlay();
  EXPECT_FALSE(player.IsPlaying());
  // StopPlay silences the current sink once more.
  EXPECT_EQ(log.allNotesOff, 2);
  SetWaitScale(0.0);
}

TEST(Player, NoAudioDeviceFailsWithTheMessageAndDoesNotHang) {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "melody_test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // Qt Multimedia needs the application object; it lives to the end
  }
  // Only meaningful where there is no sound card; elsewhere it would play.
  if (FileExists("/dev/snd") || FileExists("/run/user/" + std::to_string(getuid()) + "/pulse/native"))
    GTEST_SKIP() << "this machine has an audio device";
  QTemporaryDir dir;
  const std::string nvm1 = dir.filePath("t.nvm1").toStdString();
  ASSERT_TRUE(SaveFileAtomically(nvm1, Nvm1Bytes(Melody(120, {{1000, 0x30}}))));
  for (PlayPath path : {PlayPath::Midi, PlayPath::Tone}) {
    tw::testing::RecordingUi ui;
    CMelodyPlayer player(ui);
    auto start = std::chrono::steady_clock::now();
    // Both paths fail without hanging. Each shows the same message with the library title and
    // leaves the player stopped.
    EXPECT_FALSE(player.PlayHandsetMelody(nvm1, path));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 5000);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Cannot open MIDI device");
    EXPECT_EQ(ui.boxes[0].title, "나만의 멜로디");
    EXPECT_FALSE(player.IsPlaying());
  }
  CMidiFilePlayer files;
  // With no device, opening, stopping, resuming and rewinding all fail, while closing still
  // succeeds.
  EXPECT_FALSE(files.MciOpenAndPlay(nvm1));
  EXPECT_FALSE(files.MciStop());
  EXPECT_FALSE(files.MciResume());
  EXPECT_FALSE(files.MciRewindPlay());
  EXPECT_TRUE(files.MciClose());
}

}  // namespace
}  // namespace tw::melody
