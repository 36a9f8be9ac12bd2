// Arbitrary bytes through our GIF reader.
#include <cstdint>
#include <string>

#include "picture/GifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::picture::Picture pic;
  std::string status;
  const int r = tw::picture::ReadGif(data, size, "fuzz.gif", pic, status);
  if (status.empty() || (r == 0) != !pic.Empty()) __builtin_trap();
  return 0;
}
