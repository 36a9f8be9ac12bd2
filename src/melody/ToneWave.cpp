/*
 * Turns a play list into square-wave samples and WAV bytes. CSquareWave first works out each
 * playable entry's end frame from running milliseconds. Generate then streams frames entry by
 * entry, resuming where the last call stopped, so the live sink and RenderSquareWave produce the
 * same sample sequence.
 */
#include "melody/ToneWave.h"

#include <cstring>

#include "base/Bytes.h"

namespace tw::melody {

CSquareWave::CSquareWave(std::vector<PlayEntry> list, int sampleRate) : m_list(std::move(list)), m_rate(sampleRate) {
  uint64_t ms = 0;
  for (const PlayEntry& e : m_list) {
    if (e.code != kPlayRest && ToneFrequency(e.code) == 0) break;
    ms += e.delayMs;
    // Entry boundaries from the running time, so no rounding adds up.
    m_ends.push_back(ms * uint64_t(m_rate) / 1000u);
    ++m_playable;
  }
  m_totalFrames = m_ends.empty() ? 0 : m_ends.back();
}

size_t CSquareWave::Generate(int16_t* out, size_t frames) {
  size_t n = 0;
  while (n < frames && m_entry < m_playable) {
    uint64_t end = m_ends[m_entry];
    if (m_frame >= end) {
      m_entryStart = end;
      ++m_entry;
      continue;
    }
    const int freq = ToneFrequency(m_list[m_entry].code);
    while (n < frames && m_frame < end) {
      int16_t v = 0;
      if (freq) {
        // Phase from the start of the note: half a period high, half low.
        uint64_t k = m_frame - m_entryStart;
        // Example: 441 Hz at 44100 Hz gives a half period of 50 frames, so frames 0..49 are high
        // and 50..99 are low.
        uint64_t halfPeriods = k * uint64_t(freq) * 2u / uint64_t(m_rate);
        v = (halfPeriods & 1) ? int16_t(-kToneAmplitude) : kToneAmplitude;
      }
      out[n++] = v;
      ++m_frame;
    }
  }
  return n;
}

std::vector<int16_t> RenderSquareWave(const std::vector<PlayEntry>& list, int sampleRate) {
  CSquareWave wave(list, sampleRate);
  std::vector<int16_t> samples(size_t(wave.TotalFrames()));
  size_t got = wave.Generate(samples.data(), samples.size());
  samples.resize(got);
  return samples;
}

std::vector<uint8_t> WavBytes(const int16_t* samples, size_t count, int sampleRate, int channels) {
  const uint32_t dataBytes = uint32_t(count * 2);
  // The 44-byte header is followed by the samples in little-endian order; the RIFF size is 36 plus
  // the data bytes.
  std::vector<uint8_t> out(44 + size_t(dataBytes));
  uint8_t* p = out.data();
  std::memcpy(p, "RIFF", 4);
  PutLE32(p + 4, 36 + dataBytes);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  PutLE32(p + 16, 16);
  PutLE16(p + 20, 1);
  PutLE16(p + 22, uint16_t(channels));
  PutLE32(p + 24, uint32_t(sampleRate));
  PutLE32(p + 28, uint32_t(sampleRate * channels * 2));
  PutLE16(p + 32, uint16_t(channels * 2));
  PutLE16(p + 34, 16);
  std::memcpy(p + 36, "data", 4);
  PutLE32(p + 40, dataBytes);
  for (size_t i = 0; i < count; ++i) PutLE16(p + 44 + 2 * i, uint16_t(samples[i]));
  return out;
}

}  // namespace tw::melody
