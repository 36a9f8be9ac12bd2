// MA1 bytes through the probe, both loaders and the writer.
#include <cstdint>
#include <vector>

#include "melody/Ma1File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::NullUserInterface ui;
  size_t events = 0;
  int kind = tw::melody::ProbeMa1Data(data, size, ui, &events);
  if (kind < 0) return 0;
  if (tw::melody::kMa1HeaderSize + 2 * events > size) __builtin_trap();  // the count must fit the file
  for (int loader : {0, 1}) {
    tw::melody::Score score;
    tw::melody::DecodeMa1(data, size, events, loader, score);
    std::vector<uint8_t> out;
    tw::melody::EncodeMa1(score, out, nullptr);
  }
  return 0;
}
