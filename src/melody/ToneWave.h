#pragma once
// The tone path's sound: square waves at the table's frequencies, one per
// play-list entry for its delay, silence for a rest, ending at the first
// other code. Also the WAV container the renderers write.
#include <cstdint>
#include <vector>

#include "melody/PlayList.h"

namespace tw::melody {

inline constexpr int kToneSampleRate = 44100;
inline constexpr int16_t kToneAmplitude = 6000;

class CSquareWave {
 public:
  CSquareWave(std::vector<PlayEntry> list, int sampleRate = kToneSampleRate);
  // Writes up to frames mono samples; returns how many (0 at the end).
  size_t Generate(int16_t* out, size_t frames);
  bool Finished() const { return m_entry >= m_playable; }
  uint64_t TotalFrames() const { return m_totalFrames; }
  uint64_t FramesDone() const { return m_frame; }

 private:
  uint64_t EntryEnd(size_t entry) const;

  std::vector<PlayEntry> m_list;
  int m_rate;
  size_t m_playable = 0;          // entries before the first code that is neither note nor rest
  std::vector<uint64_t> m_ends;   // end frame of each playable entry
  uint64_t m_totalFrames = 0;
  size_t m_entry = 0;
  uint64_t m_frame = 0;
  uint64_t m_entryStart = 0;
};

// The whole list as mono 16-bit samples.
std::vector<int16_t> RenderSquareWave(const std::vector<PlayEntry>& list, int sampleRate = kToneSampleRate);
// A RIFF/WAVE file of 16-bit PCM samples.
std::vector<uint8_t> WavBytes(const int16_t* samples, size_t count, int sampleRate, int channels);

}  // namespace tw::melody
