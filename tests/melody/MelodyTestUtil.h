#pragma once
// Helpers of the melody tests: small scores, scratch folders, WAV reading and
// a frequency measurement, running outside programs.
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/FileIo.h"
#include "melody/Score.h"

namespace tw::melody::testing {

// A note or rest item: acc is one of "", "#", "b", "n".
inline ScoreItem Note(int lengthClass, int position, bool dotted = false, const char* acc = "", int instrument = 0) {
  std::string a = acc;
  return MakeItem(lengthClass, position, dotted, a == "#", a == "n", a == "b", instrument);
}
inline ScoreItem Rest(int lengthClass, bool dotted = false, int instrument = 0) {
  return MakeItem(kFirstRestKind + lengthClass, kRestPosition, dotted, false, false, false, instrument);
}

struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t Frames() const { return channels ? samples.size() / size_t(channels) : 0; }
  // Mono view: the first channel.
  std::vector<double> Channel0(size_t from, size_t to) const {
    std::vector<double> v;
    for (size_t f = from; f < to && f < Frames(); ++f) v.push_back(samples[f * size_t(channels)]);
    return v;
  }
};

inline bool ReadWav(const std::string& path, Wav& wav) {
  std::vector<uint8_t> b;
  if (!ReadWholeFile(path, b) || b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return false;
  size_t at = 12;
  bool haveFormat = false;
  while (at + 8 <= b.size()) {
    std::string id(b.begin() + long(at), b.begin() + long(at) + 4);
    uint32_t len = GetLE32(&b[at + 4]);
    if (len > b.size() - at - 8) len = uint32_t(b.size() - at - 8);
    if (id == "fmt " && len >= 16) {
      if (GetLE16(&b[at + 8]) != 1 || GetLE16(&b[at + 22]) != 16) return false;
      wav.channels = GetLE16(&b[at + 10]);
      wav.rate = int(GetLE32(&b[at + 12]));
      haveFormat = true;
    } else if (id == "data" && haveFormat) {
      wav.samples.resize(len / 2);
      for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = int16_t(GetLE16(&b[at + 8 + 2 * i]));
      return true;
    }
    at += 8 + len + (len & 1);
  }
  return false;
}

inline double Rms(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x * x;
  return v.empty() ? 0 : std::sqrt(s / double(v.size()));
}

// Power of one frequency in the samples (Goertzel).
inline double PowerAt(const std::vector<double>& v, double freq, int rate) {
  const double w = 2 * M_PI * freq / rate;
  const double c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double x : v) {
    double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest frequency between lo and hi: a coarse scan, then a fine one.
inline double DominantFrequency(const std::vector<double>& v, int rate, double lo = 200, double hi = 4000) {
  double best = lo, bestPower = -1;
  for (double f = lo; f <= hi; f += 4) {
    double p = PowerAt(v, f, rate);
    if (p > bestPower) bestPower = p, best = f;
  }
  double center = best;
  for (double f = center - 4; f <= center + 4; f += 0.25) {
    double p = PowerAt(v, f, rate);
    if (p > bestPower) bestPower = p, best = f;
  }
  return best;
}

// Runs a shell command; returns its exit status and fills output (stdout and stderr).
inline int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> b;
  ReadWholeFile(path, b);
  return b;
}

}  // namespace tw::melody::testing
