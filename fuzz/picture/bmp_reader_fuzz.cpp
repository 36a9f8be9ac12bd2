// Arbitrary bytes through our BMP reader.
#include <cstdint>
#include <string>

#include "picture/BmpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::picture::Picture pic;
  std::string status;
  const int r = tw::picture::ReadBmp(data, size, pic, status);
  // Every read must set a status text, and a result of zero must come with a non-empty picture and
  // never without one.
  if (status.empty() || (r == 0) != !pic.Empty()) __builtin_trap();
  return 0;
}
