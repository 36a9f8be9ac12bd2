/*
 * Reads still pictures with a fixed-size header into an RgbImage, and writes images or animation
 * frames back out in that format or as 24-bit BMPs. ReadImgFromBytes checks the header, a pixel
 * cap and the file's length before decoding in Img code order. ReadPhtFromBytes skips a fixed
 * prefix and reuses it, and ReadWith loads a file before calling either reader. BuildImg and
 * BuildBmp24 produce the bytes. The WriteFrame functions check the frame index and geometry first,
 * and ExportFrameName numbers the exported files.
 */
#include "picture/ImgFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/Bytes.h"
#include "picture/EbaFile.h"
#include "picture/PictureIo.h"
#include "picture/PixelCodes.h"

namespace tw::picture {

// The 14 copied bytes are the 13-character text and its terminating zero. Every field not set here
// stays zero from value-initialisation.
ImgHeader ImgHeader::Make(int width, int height, int depth) {
  ImgHeader h{};
  std::memcpy(h.magic, "IMG ", 4);
  h.width = uint16_t(width);
  h.height = uint16_t(height);
  h.width2 = uint16_t(width);
  h.depth = uint8_t(depth);
  h.colourWord = 256;
  std::memcpy(h.reserved, "Reserved area", 14);
  return h;
}

// Fields are little-endian at fixed offsets. Write uses the same layout, so reading what Write
// produced gives back the same fields.
void ImgHeader::Read(const uint8_t* p) {
  std::memcpy(magic, p, 4);
  width = GetLE16(p + 4);
  height = GetLE16(p + 6);
  width2 = GetLE16(p + 8);
  depth = p[10];
  zero11 = p[11];
  colourWord = GetLE16(p + 12);
  zero14 = GetLE16(p + 14);
  zero16 = p[16];
  std::memcpy(reserved, p + 17, sizeof reserved);
  std::memcpy(zero31, p + 31, sizeof zero31);
}

void ImgHeader::Write(uint8_t* p) const {
  std::memcpy(p, magic, 4);
  PutLE16(p + 4, width);
  PutLE16(p + 6, height);
  PutLE16(p + 8, width2);
  p[10] = depth;
  p[11] = zero11;
  PutLE16(p + 12, colourWord);
  PutLE16(p + 14, zero14);
  p[16] = zero16;
  std::memcpy(p + 17, reserved, sizeof reserved);
  std::memcpy(p + 31, zero31, sizeof zero31);
}

int ReadImgFromBytes(const uint8_t* data, size_t size, RgbImage& out, std::string* message) {
  // out is reset first, so every failure leaves an empty image.
  out = RgbImage{};
  if (size < ImgHeader::kSize) {
    SetMessage(message, "picture file shorter than its 48-byte header");
    return kPicReadFailed;
  }
  ImgHeader h{};
  h.Read(data);
  // The depth is checked before FrameDataSize uses it.
  if (h.width == 0 || h.height == 0 || !IsValidDepth(h.depth)) {
    SetMessage(message, "picture header with size " + std::to_string(h.width) + "x" + std::to_string(h.height) +
                            " and depth " + std::to_string(h.depth) + " is not acceptable");
    return kPicBadFormat;
  }
  const size_t pixels = size_t(h.width) * h.height;
  const size_t frameSize = FrameDataSize(h.width, h.height, h.depth);
  // Width and height are 16-bit, so their product cannot overflow size_t.
  if (pixels > kMaxImgPixels) {
    SetMessage(message, "picture of " + std::to_string(h.width) + "x" + std::to_string(h.height) + " is too large");
    return kPicBadFormat;
  }
  // This subtraction cannot wrap because the header length was checked above. Bytes past the frame
  // are ignored.
  if (size - ImgHeader::kSize < frameSize) {
    SetMessage(message, "the picture needs " + std::to_string(ImgHeader::kSize + frameSize) +
                            " bytes, the file has " + std::to_string(size));
    return kPicReadFailed;
  }
  out.width = h.width;
  out.height = h.height;
  out.depth = h.depth;
  out.rgb.assign(pixels * 3, 0);
  DecodePixels(data + ImgHeader::kSize, pixels, h.depth, CodeOrder::Img, out.rgb.data());
  return kPicOk;
}

int ReadPhtFromBytes(const uint8_t* data, size_t size, RgbImage& out, std::string* message) {
  // A file shorter than the prefix also gets an empty image here, as ReadImgFromBytes would give
  // one.
  if (size < kPhtSkip) {
    out = RgbImage{};
    SetMessage(message, "photo file shorter than its 68-byte header");
    return kPicReadFailed;
  }
  return ReadImgFromBytes(data + kPhtSkip, size - kPhtSkip, out, message);
}

namespace {
int ReadWith(int (*reader)(const uint8_t*, size_t, RgbImage&, std::string*), const std::string& path,
             RgbImage& out, std::string* message) {
  std::vector<uint8_t> data;
  if (ReadPictureFile(path, data, kMaxHandsetFileBytes) != kPicOk) {
    out = RgbImage{};
    SetMessage(message, "cannot open " + path);
    return kPicOpenFailed;
  }
  return reader(data.data(), data.size(), out, message);
}
}  // namespace

int ReadImg(const std::string& path, RgbImage& out, std::string* message) {
  return ReadWith(ReadImgFromBytes, path, out, message);
}

int ReadPht(const std::string& path, RgbImage& out, std::string* message) {
  return ReadWith(ReadPhtFromBytes, path, out, message);
}

int BuildImg(const uint8_t* rgb, int width, int height, int depth, std::vector<uint8_t>& out) {
  // The 0xFFFF limits match the header's 16-bit width and height fields.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || !IsValidDepth(depth)) return kPicBadArgument;
  const size_t frameSize = FrameDataSize(width, height, depth);
  out.assign(ImgHeader::kSize + frameSize, 0);
  ImgHeader::Make(width, height, depth).Write(out.data());
  EncodePixels(rgb, size_t(width) * size_t(height), depth, CodeOrder::Img, out.data() + ImgHeader::kSize);
  return kPicOk;
}

int BuildBmp24(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& out) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return kPicBadArgument;
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, padded to 16.
  const size_t rowSize = (size_t(width) * 3 + 3) & ~size_t(3);
  const size_t image = rowSize * size_t(height);
  // The 54 bytes are the 14-byte file header followed by the 40-byte info header.
  out.assign(54 + image, 0);
  uint8_t* p = out.data();
  p[0] = 'B';
  p[1] = 'M';
  PutLE32(p + 2, uint32_t(54 + image));
  PutLE32(p + 10, 54);
  PutLE32(p + 14, 40);
  PutLE32(p + 18, uint32_t(width));
  PutLE32(p + 22, uint32_t(height));
  PutLE16(p + 26, 1);
  PutLE16(p + 28, 24);
  PutLE32(p + 30, 0);
  PutLE32(p + 34, uint32_t(image));
  PutLE32(p + 38, 2835);
  PutLE32(p + 42, 2835);
  PutLE32(p + 46, 65536);
  PutLE32(p + 50, 0);
  // BMP rows run bottom-up in blue-green-red order, so row 0 of the file takes the last source
  // row.
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgb + size_t(height - 1 - y) * size_t(width) * 3;
    uint8_t* dst = p + 54 + size_t(y) * rowSize;
    for (int x = 0; x < width; ++x, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  return kPicOk;
}

namespace {
// Frame(index) is read using the geometry's size, so both the index and the geometry are checked
// first.
bool FrameIndexOk(const Animation& anim, int index) {
  return index >= 0 && index < anim.frames.Count() && anim.geometry.width > 0 && anim.geometry.height > 0 &&
         anim.geometry.width <= kMaxFrameWidth && anim.geometry.height <= kMaxFrameHeight;
}
}  // namespace

int WriteFrameImg(const Animation& anim, int index, const std::string& path) {
  if (!FrameIndexOk(anim, index)) return kPicBadArgument;
  std::vector<uint8_t> bytes;
  const int r = BuildImg(anim.frames.Frame(index), anim.geometry.width, anim.geometry.height, anim.geometry.depth,
                         bytes);
  return r != kPicOk ? r : SavePictureFile(path, bytes);
}

int WriteFrameBmp(const Animation& anim, int index, const std::string& path) {
  if (!FrameIndexOk(anim, index)) return kPicBadArgument;
  std::vector<uint8_t> bytes;
  const int r = BuildBmp24(anim.frames.Frame(index), anim.geometry.width, anim.geometry.height, bytes);
  return r != kPicOk ? r : SavePictureFile(path, bytes);
}

// For example, "shot.BMP" with index 3 and ".bmp" gives "shot03.bmp". Index 123 gives "shot123"
// followed by the extension.
std::string ExportFrameName(const std::string& base, int index, const std::string& ext) {
  std::string stem = base;
  if (stem.size() >= 4) {
    std::string tail = stem.substr(stem.size() - 4);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".bmp" || tail == ".img") stem.resize(stem.size() - 4);
  }
  char number[8];
  std::snprintf(number, sizeof number, "%02d", index);
  return stem + number + ext;
}

}  // namespace tw::picture
