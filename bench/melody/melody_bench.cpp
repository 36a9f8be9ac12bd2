// Melody benchmarks: rendering a three-minute four-track score to WAV through
// the MIDI path (real-time factor = seconds of audio per second of
// rendering) and loading an MA1 file whose track holds 100000 notes.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>

#include "base/Bytes.h"
#include "base/FileIo.h"
#include "melody/Ma1File.h"
#include "melody/Render.h"
#include "melody/Timeline.h"

namespace {

using namespace tw::melody;

// Four tracks of a moving line each, three minutes long at tempo number 480.
Score ThreeMinuteScore() {
  Score s;
  s.tempo = TempoFromNumber(480);
  const int lengths[4] = {kEighth, kQuarter, kSixteenth, kHalf};
  for (int t = 0; t < kTrackCount; ++t) {
    uint32_t ms = 0;
    for (int i = 0; ms < 180000; ++i) {
      ScoreItem it = MakeItem(lengths[t], 4 + t * 5 + (i * 3 + t) % 9, false, false, false, false, t * 16);
      if (i % 7 == 6) it = MakeItem(kFirstRestKind + lengths[t], kRestPosition, false, false, false, false, t * 16);
      s.tracks[size_t(t)].items.push_back(it);
      ms += LiveDelayMs(128u >> lengths[t], s.tempo);
    }
  }
  return s;
}

void BM_RenderThreeMinuteScore(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string wav = QDir(dir.path()).filePath(QStringLiteral("score.wav")).toStdString();
  Timeline timeline = ScoreTimeline(ThreeMinuteScore(), nullptr);
  const double audioSeconds = (timeline.durationMs + kRenderTailMs) / 1000.0;
  double wall = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!RenderTimelineToWav(timeline, wav)) state.SkipWithError("rendering failed (no sound font?)");
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["audio_s"] = audioSeconds;
  state.counters["realtime_x"] = audioSeconds * double(state.iterations()) / wall;
}
BENCHMARK(BM_RenderThreeMinuteScore)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// An MA1 file of one part with 100000 notes: too long for the 16-bit length
// field, so the loader takes the count from the file size.
void BM_LoadMa1HundredThousandItems(benchmark::State& state) {
  const size_t n = 100000;
  std::vector<uint8_t> b(kMa1HeaderSize + 2 * n, 0);
  std::memcpy(b.data(), "ma1 ", 4);
  tw::PutBE16(&b[4], 0xFFFF);
  FmVoice(0, &b[6], &b[38]);
  tw::PutBE16(&b[72], 72);
  tw::PutBE16(&b[74], kMa1OwnFlag);
  static const int kCodes[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
  for (size_t i = 0; i < n; ++i) {
    int semitone = int(i * 5 % 12);
    int octave = 1 + int(i % 2);
    // Quarter notes: step 12 (index 7), gate 11 (index 5).
    tw::PutBE16(&b[kMa1HeaderSize + 2 * i], uint16_t((octave << 14) | (kCodes[semitone] << 10) | (7 << 3) | 5));
  }
  QTemporaryDir dir;
  const std::string path = QDir(dir.path()).filePath(QStringLiteral("long.ma1")).toStdString();
  tw::SaveFileAtomically(path, b);
  tw::NullUserInterface ui;
  size_t items = 0;
  for (auto _ : state) {
    Score s;
    if (!LoadMa1(path, s, ui)) state.SkipWithError("load failed");
    items = s.tracks[0].items.size();
    benchmark::DoNotOptimize(s);
  }
  state.counters["items"] = double(items);
}
BENCHMARK(BM_LoadMa1HundredThousandItems)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
