/*
 * Maps RGB triples to the file code of each depth and back, and packs or unpacks whole pictures.
 * EncodePixels and DecodePixels work per pixel through EncodePixel and DecodePixel. At 1 and 2
 * bits the first pixel takes the high bits of its byte, 16-bit codes are stored low byte first,
 * and 24-bit pixels are stored as R, G, B. Sub-byte codes are ORed in, so the output buffer must
 * start zeroed.
 */
#include "picture/PixelCodes.h"

namespace tw::picture {

// For example, 120 x 98 = 11760 pixels gives 1470 bytes at depth 1 and (11760 + 3) / 4 = 2940 at
// depth 2. An unknown depth or a size of zero or less gives 0.
size_t FrameDataSize(int width, int height, int depth) {
  if (width <= 0 || height <= 0) return 0;
  const size_t pixels = size_t(width) * size_t(height);
  switch (depth) {
    case 1: return (pixels + 7) / 8;
    case 2: return (pixels + 3) / 4;
    case 8: return pixels;
    case 16: return pixels * 2;
    case 24: return pixels * 3;
    default: return 0;
  }
}

// Keeps the top three bits of red and green and the top two of blue; (255, 255, 255) gives 0xFF.
uint8_t Encode332(const uint8_t* rgb) {
  return uint8_t((rgb[0] & 0xE0) | ((rgb[1] & 0xE0) >> 3) | ((rgb[2] & 0xC0) >> 6));
}

uint16_t Encode565(const uint8_t* rgb) {
  return uint16_t(((rgb[0] & 0xF8) << 8) | ((rgb[1] & 0xFC) << 3) | ((rgb[2] & 0xF8) >> 3));
}

// The top level of each channel decodes to 255, so white survives a round trip: 0xFF gives (0xE0,
// 0xE0, 0xC0), then (255, 255, 255). Other levels keep their low bits zero.
void Decode332(uint8_t v, uint8_t* rgb) {
  const uint8_t r = v & 0xE0, g = uint8_t((v & 0x1C) << 3), b = uint8_t((v & 0x03) << 6);
  rgb[0] = r == 0xE0 ? 255 : r;
  rgb[1] = g == 0xE0 ? 255 : g;
  rgb[2] = b == 0xC0 ? 255 : b;
}

// As Decode332: 0xFFFF gives (0xF8, 0xFC, 0xF8), and each of these becomes 255.
void Decode565(uint16_t v, uint8_t* rgb) {
  const uint8_t r = uint8_t((v & 0xF800) >> 8), g = uint8_t((v & 0x07E0) >> 3), b = uint8_t((v & 0x001F) << 3);
  rgb[0] = r == 0xF8 ? 255 : r;
  rgb[1] = g == 0xFC ? 255 : g;
  rgb[2] = b == 0xF8 ? 255 : b;
}

namespace {

// Grey level to 2-bit code and back, in each order.
uint8_t Grey2Code(uint8_t level, CodeOrder order) {
  // Only the exact levels 0x00, 0x80 and 0xC0 give 0..2, and any other value counts as 3.
  // GreyLevel always supplies one of the four levels. In Eba order white gives 3 - 3 = 0.
  uint8_t bright = level == 0x00 ? 0 : level == 0x80 ? 1 : level == 0xC0 ? 2 : 3;
  return order == CodeOrder::Img ? bright : uint8_t(3 - bright);
}

uint8_t Code2Grey(uint8_t code, CodeOrder order) {
  static constexpr uint8_t kBright[4] = {0x00, 0x80, 0xC0, 0xFF};
  return order == CodeOrder::Img ? kBright[code & 3] : kBright[3 - (code & 3)];
}

// In Eba order only a pixel whose red is zero is black, whatever its green and blue. In Img order
// a luminance of 128 or less is black. In both orders code 1 is black, matching DecodePixel.
uint8_t Encode1(const uint8_t* rgb, CodeOrder order) {
  if (order == CodeOrder::Eba) return rgb[0] == 0 ? 1 : 0;
  return Luminance(rgb[0], rgb[1], rgb[2]) <= 128 ? 1 : 0;
}

}  // namespace

uint32_t EncodePixel(const uint8_t* rgb, int depth, CodeOrder order) {
  switch (depth) {
    case 1: return Encode1(rgb, order);
    // Depth 2 takes its grey from the red channel alone.
    case 2: return Grey2Code(GreyLevel(rgb[0]), order);
    case 8: return Encode332(rgb);
    case 16: return Encode565(rgb);
    case 24: return (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
    default: return 0;
  }
}

void DecodePixel(uint32_t code, int depth, CodeOrder order, uint8_t* rgb) {
  switch (depth) {
    case 1: {
      const uint8_t v = (code & 1) ? 0 : 255;
      rgb[0] = rgb[1] = rgb[2] = v;
      break;
    }
    case 2: {
      const uint8_t v = Code2Grey(uint8_t(code), order);
      rgb[0] = rgb[1] = rgb[2] = v;
      break;
    }
    case 8: Decode332(uint8_t(code), rgb); break;
    case 16: Decode565(uint16_t(code), rgb); break;
    case 24:
      rgb[0] = uint8_t(code >> 16);
      rgb[1] = uint8_t(code >> 8);
      rgb[2] = uint8_t(code);
      break;
    // An unknown depth decodes to black.
    default: rgb[0] = rgb[1] = rgb[2] = 0;
  }
}

void EncodePixels(const uint8_t* rgb, size_t pixels, int depth, CodeOrder order, uint8_t* out) {
  for (size_t i = 0; i < pixels; ++i, rgb += 3) {
    const uint32_t c = EncodePixel(rgb, depth, order);
    switch (depth) {
      // Pixel 0 goes to bit 7 and pixel 7 to bit 0. The OR needs the zeroed buffer.
      case 1: out[i / 8] |= uint8_t(c << (7 - (i % 8))); break;
      // Pixel 0 fills bits 7-6 and pixel 3 fills bits 1-0.
      case 2: out[i / 4] |= uint8_t(c << (6 - 2 * (i % 4))); break;
      case 8: out[i] = uint8_t(c); break;
      case 16:
        out[2 * i] = uint8_t(c);
        out[2 * i + 1] = uint8_t(c >> 8);
        break;
      case 24:
        // The raw triple is written, which equals the code's bytes from high to low.
        out[3 * i] = rgb[0];
        out[3 * i + 1] = rgb[1];
        out[3 * i + 2] = rgb[2];
        break;
      default: break;
    }
  }
}

void DecodePixels(const uint8_t* in, size_t pixels, int depth, CodeOrder order, uint8_t* rgb) {
  for (size_t i = 0; i < pixels; ++i, rgb += 3) {
    uint32_t c = 0;
    switch (depth) {
      // These reads undo the packing in EncodePixels exactly.
      case 1: c = (in[i / 8] >> (7 - (i % 8))) & 1; break;
      case 2: c = (in[i / 4] >> (6 - 2 * (i % 4))) & 3; break;
      case 8: c = in[i]; break;
      case 16: c = uint32_t(in[2 * i]) | (uint32_t(in[2 * i + 1]) << 8); break;
      case 24: c = (uint32_t(in[3 * i]) << 16) | (uint32_t(in[3 * i + 1]) << 8) | in[3 * i + 2]; break;
      default: break;
    }
    DecodePixel(c, depth, order, rgb);
  }
}

}  // namespace tw::picture
