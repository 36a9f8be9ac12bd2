#pragma once
// Our BMP reader: uncompressed Windows bitmaps of 1, 4, 8 and 24 bits per
// pixel into the working picture. Every size, offset and count is checked
// against the data before anything is allocated.
#include <cstdint>
#include <string>

#include "picture/Picture.h"

namespace tw::picture {

// Largest picture file the import readers load.
inline constexpr size_t kMaxImportFileBytes = size_t(512) << 20;

// 0 and status "OK" on success; otherwise 1, a status text and no picture.
int ReadBmp(const uint8_t* data, size_t size, Picture& pic, std::string& status);
int ReadBmpFile(const std::string& path, Picture& pic, std::string& status);
// Reads and scales by nearest neighbour in one go (see ReadJpegFileScaled).
int ReadBmpScaled(const uint8_t* data, size_t size, ChooseSize choose, void* context, Picture& scaled,
                  std::string& status);

}  // namespace tw::picture
