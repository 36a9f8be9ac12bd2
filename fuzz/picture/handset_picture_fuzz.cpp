// Arbitrary bytes through every reader of the handset picture files: .eba
// (whole and frame by frame), .an1, .pca/.pca2 (index and every frame in both
// handset layouts), .img and .pht.
#include <cstdint>
#include <string>

#include "picture/EbaFile.h"
#include "picture/ImgFile.h"
#include "picture/LegacyFiles.h"

using namespace tw::picture;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Animation anim;  // the frame store is large; one serves every input
  std::string message;
  if (LoadEbaFromBytes(data, size, anim, &message) == kPicOk) {
    for (int i = 0; i < anim.frames.Count(); ++i) {
      RgbImage frame;
      if (ReadEbaFrameFromBytes(data, size, i, frame, &message) != kPicOk) __builtin_trap();
    }
  } else if (message.empty()) {
    __builtin_trap();
  }
  ImportAn1FromBytes(data, size, anim, &message);
  PcaIndex index;
  if (ReadPcaIndexFromBytes(data, size, index, &message) == kPicOk) {
    for (const PcaFrameInfo& f : index.frames) {
      LegacyFrame frame;
      if (ReadLegacyFrameFromBytes(data, size, f.offset, index.kind, 612, frame, &message) != kPicOk ||
          ReadLegacyFrameFromBytes(data, size, f.offset, index.kind, 768, frame, &message) != kPicOk)
        __builtin_trap();
    }
  }
  RgbImage img;
  ReadImgFromBytes(data, size, img, &message);
  ReadPhtFromBytes(data, size, img, &message);
  return 0;
}
