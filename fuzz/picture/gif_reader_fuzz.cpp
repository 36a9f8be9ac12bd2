// Arbitrary bytes through our GIF reader, whole and scaled while reading; the
// scaled read must equal the whole picture scaled afterwards.
#include <cstdint>
#include <cstring>
#include <string>

#include "picture/GifReader.h"
#include "picture/PictureImport.h"

using namespace tw::picture;

namespace {
// Places the picture into 120 x 98 with the fit mode held in context, and refuses targets over
// 4,194,304 pixels (1 << 22), counting negative sizes as zero.
bool Choose(void* context, int w, int h, int& nw, int& nh) {
  const Placement p = PlacePicture(w, h, 120, 98, *static_cast<int*>(context), kPlaceCentre);
  nw = p.width;
  nh = p.height;
  return uint64_t(nw > 0 ? nw : 0) * uint64_t(nh > 0 ? nh : 0) <= (1u << 22);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Picture whole, scaled;
  std::string status, scaledStatus;
  const int r = ReadGif(data, size, "fuzz.gif", whole, status);
  if (status.empty() || (r == 0) != !whole.Empty()) __builtin_trap();
  // The input size modulo 3 picks fit mode 0, 1 or 2.
  int mode = size % 3;
  const int s = ReadGifScaled(data, size, "fuzz.gif", Choose, &mode, scaled, scaledStatus);
  // When the whole read fails, the scaled read must fail too, and nothing is compared.
  if (r != 0) {
    if (s == 0) __builtin_trap();
    return 0;
  }
  int nw = 0, nh = 0;
  // A size that Choose refuses ends the check without looking at the scaled result.
  if (!Choose(&mode, whole.width, whole.height, nw, nh)) return 0;
  // Otherwise the scaled read must have succeeded, and scaling the whole picture afterwards must
  // match it byte for byte.
  if (s != 0 || !ScalePicture(whole, nw, nh)) __builtin_trap();
  if (whole.Bytes() != scaled.Bytes() || (whole.Bytes() && std::memcmp(whole.Bits(), scaled.Bits(), whole.Bytes())))
    __builtin_trap();
  return 0;
}
