/*
 * Renders a melody into a WAV file by one of two paths. RenderMelodyFile picks the source by
 * extension: an NVM1 file becomes a play list, and any other file is opened as a score. The tone
 * path writes square-wave samples. The MIDI path drives FluidSynth's file renderer one block at a
 * time and sends each timeline event once its time is reached. Both paths end by replacing the
 * target through SaveFileAtomically.
 */
#include "melody/Render.h"

#include <fluidsynth.h>

#include <QFile>
#include <QString>

#include "base/FileIo.h"
#include "base/Trace.h"
#include "melody/FluidOutput.h"
#include "melody/MelodyFiles.h"
#include "melody/MelodyTexts.h"
#include "melody/Nvm1File.h"
#include "melody/ToneWave.h"

namespace tw::melody {

namespace {

// Case-insensitive: "x.nvm1" and "X.NVM1" both match.
bool EndsWithNvm1(const std::string& path) { return QString::fromStdString(path).toUpper().endsWith(QStringLiteral(".NVM1")); }

}  // namespace

bool RenderTimelineToWav(const Timeline& timeline, const std::string& wavPath) {
  // FluidSynth writes the file itself: it renders into a scratch file beside
  // the target, which then replaces the target in one step.
  const std::string scratch = wavPath + ".rendering";
  bool ok = false;
  {
    // The inner scope deletes the renderer and ends the output before the scratch file is read
    // back.
    CFluidOutput out;
    if (!out.Create(scratch)) return false;
    fluid_file_renderer_t* renderer = new_fluid_file_renderer(out.Synth());
    if (!renderer) return false;
    // Keeps 64 frames per block when the setting cannot be read; each process_block call advances
    // one period.
    int period = 64;
    fluid_settings_getint(out.Settings(), "audio.period-size", &period);
    const uint64_t rate = uint64_t(out.SampleRate());
    // Example: 2000 ms plus the 500 ms tail at 44100 Hz is 2500 x 44100 / 1000 = 110250 frames,
    // which takes 1723 blocks of 64.
    const uint64_t totalFrames = uint64_t(timeline.durationMs + kRenderTailMs) * rate / 1000u;
    size_t next = 0;
    ok = true;
    for (uint64_t frames = 0; frames < totalFrames; frames += uint64_t(period)) {
      // An event is sent when its time is at or before the start of the block, so timing is
      // quantised to one period.
      const uint64_t nowMs = frames * 1000u / rate;
      while (next < timeline.events.size() && timeline.events[next].ms <= nowMs) out.Send(timeline.events[next++]);
      if (fluid_file_renderer_process_block(renderer) != FLUID_OK) {
        ok = false;
        break;
      }
    }
    delete_fluid_file_renderer(renderer);
  }
  std::vector<uint8_t> bytes;
  // A failed render skips both the read and the save.
  ok = ok && ReadWholeFile(scratch, bytes) && SaveFileAtomically(wavPath, bytes);
  // Reached on every path after the scratch file was created, so it is removed whether the render
  // succeeded or not.
  QFile::remove(QString::fromStdString(scratch));
  return ok;
}

bool RenderToneToWav(const std::vector<PlayEntry>& list, const std::string& wavPath) {
  std::vector<int16_t> samples = RenderSquareWave(list, kToneSampleRate);
  return SaveFileAtomically(wavPath, WavBytes(samples.data(), samples.size(), kToneSampleRate, 1));
}

// Encodes the score to NVM1 bytes and reads them back, so this list gets the same rounding, pitch
// limits and track choice as a saved file.
std::vector<PlayEntry> ScorePlayList(const Score& score, IUserInterface* ui) {
  std::vector<uint8_t> bytes;
  EncodeNvm1(score, bytes, ui);
  HandsetMelody melody;
  ReadNvm1Melody(bytes.data(), bytes.size(), melody);
  return BuildPlayList(melody);
}

bool RenderMelodyFile(const std::string& path, const std::string& wavPath, bool tone, IUserInterface& ui) {
  bool ok;
  if (EndsWithNvm1(path)) {
    std::vector<PlayEntry> list;
    if (!LoadHandsetMelody(path, list, ui)) return false;
    ok = tone ? RenderToneToWav(list, wavPath) : RenderTimelineToWav(HandsetTimeline(list), wavPath);
  } else {
    Score score;
    if (!Open(path, score, ui)) return false;
    // The ui pointer lets the encoders show their instrument-limit message while rendering.
    ok = tone ? RenderToneToWav(ScorePlayList(score, &ui), wavPath)
              : RenderTimelineToWav(ScoreTimeline(score, &ui), wavPath);
  }
  // Load failures have already shown their own messages; this message covers render and save
  // failures.
  if (!ok) ui.MessageBox(kMsgCannotSave, kLibraryTitle, BoxIcon::Exclamation);
  return ok;
}

}  // namespace tw::melody
