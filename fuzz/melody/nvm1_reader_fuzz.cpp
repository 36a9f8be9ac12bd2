// NVM1 and collection bytes through the checks, the readers, the score import
// and the play list.
#include <cstdint>
#include <vector>

#include "melody/Nvm1File.h"
#include "melody/PlayList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::NullUserInterface ui;
  std::vector<tw::melody::HandsetMelody> melodies;
  // The collection reader runs on every input, separately from the NVM1 check, and each melody it
  // yields must give a play list of at most kMaxPlayEntries plus one entries.
  tw::melody::ReadCollection(data, size, melodies);
  for (const auto& m : melodies) {
    if (tw::melody::BuildPlayList(m).size() > tw::melody::kMaxPlayEntries + 1) __builtin_trap();
  }
  // Only bytes that pass CheckNvm1 reach the single-melody reader, whose play list must be
  // non-empty and end with kPlayEnd.
  if (!tw::melody::CheckNvm1(data, size, ui, "")) return 0;
  tw::melody::HandsetMelody melody;
  tw::melody::ReadNvm1Melody(data, size, melody);
  auto list = tw::melody::BuildPlayList(melody);
  if (list.empty() || list.back().code != tw::melody::kPlayEnd) __builtin_trap();
  tw::melody::Score score;
  tw::melody::HandsetMelodyToScore(melody, score);
  std::vector<uint8_t> out;
  tw::melody::EncodeNvm1(score, out, nullptr);
  return 0;
}
