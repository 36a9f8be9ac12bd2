// In-process figures of picture import: the BMP reader on a 4000 x 3000
// 24-bit file held in memory, and fitting a 4000 x 3000 picture onto a
// 120 x 98 depth-2 screen (scaling, adjustment, dithering, reduction).
#include <benchmark/benchmark.h>

#include <vector>

#include "picture/BmpReader.h"
#include "picture/ImgFile.h"
#include "picture/PictureImport.h"

using namespace tw::picture;

namespace {

// Both benchmarks work on a 4000 x 3000 source, which is 36,000,000 RGB bytes.
constexpr int kW = 4000;
constexpr int kH = 3000;

// Fills every byte from the high bits of a linear congruential sequence seeded with 1, so each run
// uses the same picture.
std::vector<uint8_t> Pattern() {
  std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
  uint32_t s = 1;
  for (auto& v : rgb) {
    s = s * 1103515245u + 12345u;
    v = uint8_t(s >> 16);
  }
  return rgb;
}

// The BMP is built once outside the loop, and each iteration reads it into a fresh Picture; bytes
// processed counts the whole file once per iteration.
void BM_ReadBmp24(benchmark::State& state) {
  const std::vector<uint8_t> rgb = Pattern();
  std::vector<uint8_t> file;
  BuildBmp24(rgb.data(), kW, kH, file);
  for (auto _ : state) {
    Picture pic;
    std::string status;
    benchmark::DoNotOptimize(ReadBmp(file.data(), file.size(), pic, status));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ReadBmp24)->Unit(benchmark::kMillisecond);

void BM_FitPictureDepth2(benchmark::State& state) {
  const std::vector<uint8_t> rgb = Pattern();
  std::vector<uint8_t> file;
  BuildBmp24(rgb.data(), kW, kH, file);
  Picture source;
  std::string status;
  ReadBmp(file.data(), file.size(), source, status);
  for (auto _ : state) {
    // The copy from the source is left out of the timing, so each timed fit starts from an
    // unchanged copy of the decoded picture.
    state.PauseTiming();
    Picture pic;
    pic.Allocate(kW, kH);
    std::copy(source.Bits(), source.Bits() + source.Bytes(), pic.Bits());
    state.ResumeTiming();
    // The placement fits the larger side into 120 x 98, centred; the last argument, 2, is the
    // screen depth named in the benchmark.
    const Placement p = PlacePicture(pic.width, pic.height, 120, 98, kFitLargerSide, kPlaceCentre);
    benchmark::DoNotOptimize(FitPicture(pic, p.width, p.height, 10, 10, 2));
  }
}
BENCHMARK(BM_FitPictureDepth2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
