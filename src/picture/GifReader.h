#pragma once
// Our GIF reader: GIF87a and GIF89a, global and local colour tables, LZW with
// its growing code size and clear and end codes, interlaced images. Only the
// first image is read; its own size becomes the picture's size.
#include <cstdint>
#include <string>

#include "picture/Picture.h"

namespace tw::picture {

// What the reader saw on its way to the first image.
struct GifInfo {
  int version = 0;  // 87 or 89
  int screenWidth = 0;
  int screenHeight = 0;
  bool globalTable = false;
  bool localTable = false;
  bool interlaced = false;
  int clearCodes = 0;   // clear codes met in the image data
  int maxCodeSize = 0;  // widest code read, in bits
  // From the last graphic-control extension before the image; none of them
  // changes the picture.
  int disposal = 0;
  int delay = 0;
  int transparentIndex = -1;
  std::string note;     // "Non-square pixels in GIF image.\nIgnoring that fact..."
};

// 0 and status "OK" on success; otherwise 1, a status text and no picture.
// name is the file's name for the status texts.
int ReadGif(const uint8_t* data, size_t size, const std::string& name, Picture& pic, std::string& status,
            GifInfo* info = nullptr);
int ReadGifFile(const std::string& path, Picture& pic, std::string& status, GifInfo* info = nullptr);
// Reads and scales by nearest neighbour in one go (see ReadJpegFileScaled).
int ReadGifScaled(const uint8_t* data, size_t size, const std::string& name, ChooseSize choose, void* context,
                  Picture& scaled, std::string& status);

}  // namespace tw::picture
