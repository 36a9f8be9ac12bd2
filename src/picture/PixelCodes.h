#pragma once
// Pixel codes of the handset picture formats: RGB triple to file code and
// back, for every depth, with the two 2-bit code orders (.eba counts
// darkness, 0 = white; .img and .pht count brightness, 0 = black).
#include <cstddef>
#include <cstdint>

namespace tw::picture {

enum class CodeOrder { Eba, Img };

// (77 * R + 153 * G + 26 * B) / 255.
inline int Luminance(int r, int g, int b) { return (77 * r + 153 * g + 26 * b) / 255; }

// The four grey levels of depth 2, taken from one colour value.
inline uint8_t GreyLevel(uint8_t v) { return v < 0x80 ? 0x00 : v < 0xC0 ? 0x80 : v < 0xE0 ? 0xC0 : 0xFF; }

// Bytes of one picture of w x h pixels at a depth; a partial last byte of a
// 1- or 2-bit picture counts as a whole byte.
size_t FrameDataSize(int width, int height, int depth);

// Encodes width * height triples into a zeroed buffer of FrameDataSize bytes.
void EncodePixels(const uint8_t* rgb, size_t pixels, int depth, CodeOrder order, uint8_t* out);
// Decodes width * height pixels from a buffer of FrameDataSize bytes.
void DecodePixels(const uint8_t* in, size_t pixels, int depth, CodeOrder order, uint8_t* rgb);

// Single codes, for tests and the transparency colour.
uint32_t EncodePixel(const uint8_t* rgb, int depth, CodeOrder order);
void DecodePixel(uint32_t code, int depth, CodeOrder order, uint8_t* rgb);
void Decode332(uint8_t v, uint8_t* rgb);
void Decode565(uint16_t v, uint8_t* rgb);
uint8_t Encode332(const uint8_t* rgb);
uint16_t Encode565(const uint8_t* rgb);

}  // namespace tw::picture
