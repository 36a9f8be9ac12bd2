#pragma once
// The single-picture file .img (read and write), the handset photo .pht (read)
// and the 24-bit .bmp that frame export writes.
#include <cstdint>
#include <string>
#include <vector>

#include "picture/PictureModel.h"

namespace tw::picture {

// The 48-byte header of an .img file (and of the picture inside a .pht).
struct ImgHeader {
  uint8_t magic[4];
  uint16_t width;
  uint16_t height;
  uint16_t width2;
  uint8_t depth;
  uint8_t zero11;
  uint16_t colourWord;
  uint16_t zero14;
  uint8_t zero16;
  char reserved[14];
  uint8_t zero31[17];

  static constexpr size_t kSize = 48;
  // "IMG ", the geometry, colour word 256 and "Reserved area".
  static ImgHeader Make(int width, int height, int depth);
  void Read(const uint8_t* p);
  void Write(uint8_t* p) const;
};
static_assert(sizeof(ImgHeader) == ImgHeader::kSize);

inline constexpr size_t kPhtSkip = 20;
// Largest picture the .img and .pht readers decode.
inline constexpr size_t kMaxImgPixels = size_t(4096) * 4096;

// Decodes the picture with the .img pixel codes, rows top-down. The magic is
// not examined; the geometry and the file's length are.
int ReadImg(const std::string& path, RgbImage& out, std::string* message = nullptr);
int ReadPht(const std::string& path, RgbImage& out, std::string* message = nullptr);
int ReadImgFromBytes(const uint8_t* data, size_t size, RgbImage& out, std::string* message = nullptr);
int ReadPhtFromBytes(const uint8_t* data, size_t size, RgbImage& out, std::string* message = nullptr);

// An .img file of width * height triples (top-down) at a depth.
int BuildImg(const uint8_t* rgb, int width, int height, int depth, std::vector<uint8_t>& out);
// A 24-bit bottom-up .bmp file of width * height triples (top-down).
int BuildBmp24(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& out);

// Writes frame index of the animation at its geometry and depth.
int WriteFrameImg(const Animation& anim, int index, const std::string& path);
int WriteFrameBmp(const Animation& anim, int index, const std::string& path);

// Export names: base (its .bmp or .img extension removed) + two-digit frame number + ext.
std::string ExportFrameName(const std::string& base, int index, const std::string& ext);

}  // namespace tw::picture
