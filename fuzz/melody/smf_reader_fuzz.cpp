// MIDI file bytes through the import and back out through the exporter.
#include <cstdint>
#include <vector>

#include "melody/SmfFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::melody::Score score;
  if (!tw::melody::DecodeSmf(data, size, score)) return 0;
  std::vector<uint8_t> out;
  tw::melody::EncodeSmf(score, out, nullptr);
  return 0;
}
