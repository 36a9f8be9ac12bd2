/*
 * Checks the pixel and frame-delay coding helpers against hand-worked values. EncodePixel and
 * DecodePixel are tested one pixel at a time for every depth and both code orders. EncodePixels
 * and DecodePixels are tested for how they pack sub-byte codes into bytes. FrameDataSize is tested
 * for the byte count of a frame at each depth. The delay-code conversions and a fresh FrameStore's
 * defaults are tested last.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "picture/PictureModel.h"
#include "picture/PixelCodes.h"

namespace tw::picture {
namespace {

// One table row. The decoded colour is kept apart from the input because coding drops low bits: a
// code decodes to its level's colour, not to the colour that made it.
struct CodeCase {
  int depth;
  CodeOrder order;
  std::array<uint8_t, 3> rgb;
  uint32_t code;
  std::array<uint8_t, 3> decoded;  // what the code decodes back to
};

TEST(PixelCodes, EncodeAndDecodeEveryDepthAndOrder) {
  // At 1 bit, Eba gives red 0 code 1 (black) and red 1 already code 0. Img gives luminance 128
  // black and 129 white. The 2-bit orders run opposite ways: Eba 0 is white, Img 3 is white. The
  // rows with only red set land on light levels in both orders, so 2-bit grading follows red.
  // Worked 16-bit row: red 0x12 keeps its top five bits, 0x10, which become bits 15..11. Green
  // 0x34 keeps six bits, shifted left 3 to 0x1A0. Blue 0x56 keeps 0x50, shifted right 3 to 0x0A.
  const CodeCase cases[] = {
      // 1 bit: .eba looks at red only, .img at the luminance.
      {1, CodeOrder::Eba, {0, 255, 255}, 1, {0, 0, 0}},
      {1, CodeOrder::Eba, {1, 0, 0}, 0, {255, 255, 255}},
      {1, CodeOrder::Img, {0, 255, 255}, 0, {255, 255, 255}},  // luminance 179
      {1, CodeOrder::Img, {128, 128, 128}, 1, {0, 0, 0}},      // luminance 128
      {1, CodeOrder::Img, {129, 129, 129}, 0, {255, 255, 255}},
      // 2 bits: the same mid grey is 2 in .eba and 1 in .img.
      {2, CodeOrder::Eba, {0x80, 0x80, 0x80}, 2, {0x80, 0x80, 0x80}},
      {2, CodeOrder::Img, {0x80, 0x80, 0x80}, 1, {0x80, 0x80, 0x80}},
      {2, CodeOrder::Eba, {0xFF, 0, 0}, 0, {255, 255, 255}},
      {2, CodeOrder::Img, {0xFF, 0, 0}, 3, {255, 255, 255}},
      {2, CodeOrder::Eba, {0x7F, 0xFF, 0xFF}, 3, {0, 0, 0}},
      {2, CodeOrder::Img, {0xDF, 0, 0}, 2, {0xC0, 0xC0, 0xC0}},
      {2, CodeOrder::Eba, {0xC0, 0, 0}, 1, {0xC0, 0xC0, 0xC0}},
      {2, CodeOrder::Eba, {0xE0, 0, 0}, 0, {255, 255, 255}},
      // 3-3-2 and 5-6-5: all-ones fields decode to 255.
      {8, CodeOrder::Eba, {255, 255, 255}, 0xFF, {255, 255, 255}},
      {8, CodeOrder::Eba, {0, 0, 0}, 0x00, {0, 0, 0}},
      {8, CodeOrder::Img, {0xC5, 0x3F, 0x80}, 0xC0 | 0x04 | 0x02, {0xC0, 0x20, 0x80}},
      {16, CodeOrder::Eba, {255, 255, 255}, 0xFFFF, {255, 255, 255}},
      {16, CodeOrder::Eba, {0x12, 0x34, 0x56}, (0x10 << 8) | (0x34 << 3) | (0x50 >> 3), {0x10, 0x34, 0x50}},
      {24, CodeOrder::Img, {1, 2, 3}, 0x010203, {1, 2, 3}},
  };
  for (const CodeCase& c : cases) {
    // Labels any failure with the row's depth and colour, since the loop itself gives no row
    // number.
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " rgb " << int(c.rgb[0]) << "," << int(c.rgb[1])
                                      << "," << int(c.rgb[2]));
    EXPECT_EQ(EncodePixel(c.rgb.data(), c.depth, c.order), c.code);
    // Zero-filled so that a DecodePixel that leaves a channel unwritten shows up as a mismatch.
    std::array<uint8_t, 3> back{};
    DecodePixel(c.code, c.depth, c.order, back.data());
    EXPECT_EQ(back, c.decoded);
  }
}

// Worked packing for 1 bit in Eba order, where white is 0 and black is 1. The first eight pixels
// give bits 1,0,1,1,0,0,0,1. The ninth, black, takes the top bit of the second byte, and the rest
// of that byte is zero.
TEST(PixelCodes, BitsAndPairsArePackedMostSignificantFirst) {
  // Pixels: black, white, black, black, white, white, white, black, black (9 pixels).
  const int kinds[] = {0, 1, 0, 0, 1, 1, 1, 0, 0};
  std::vector<uint8_t> rgb;
  for (int k : kinds) rgb.insert(rgb.end(), 3, uint8_t(k ? 255 : 0));
  // Nine 1-bit pixels are 9 bits, which round up to 2 bytes. At 2 bits they are 18 bits, or 3
  // bytes.
  std::vector<uint8_t> one(FrameDataSize(9, 1, 1), 0);
  ASSERT_EQ(one.size(), 2u);
  EncodePixels(rgb.data(), 9, 1, CodeOrder::Eba, one.data());
  EXPECT_EQ(one[0], 0b10110001);
  EXPECT_EQ(one[1], 0b10000000);

  std::vector<uint8_t> two(FrameDataSize(9, 1, 2), 0);
  ASSERT_EQ(two.size(), 3u);
  EncodePixels(rgb.data(), 9, 2, CodeOrder::Img, two.data());
  // Img order gives black 00 and white 11, so pixels 5 to 8 (white, white, white, black) make 11
  // 11 11 00.
  EXPECT_EQ(two[0], 0b00110000);  // black 0, white 3, black, black
  EXPECT_EQ(two[1], 0b11111100);
  EXPECT_EQ(two[2], 0b00000000);

  // Black and white decode exactly at both depths, so the round trip must give back the original
  // bytes.
  std::vector<uint8_t> back(rgb.size());
  DecodePixels(two.data(), 9, 2, CodeOrder::Img, back.data());
  EXPECT_EQ(back, rgb);
  DecodePixels(one.data(), 9, 1, CodeOrder::Eba, back.data());
  EXPECT_EQ(back, rgb);
}

// A 120×98 frame is 11760 pixels, so each depth's size is 11760 × bits / 8.
TEST(PixelCodes, FrameSizesByDepth) {
  EXPECT_EQ(FrameDataSize(120, 98, 1), 1470u);
  EXPECT_EQ(FrameDataSize(120, 98, 2), 2940u);
  EXPECT_EQ(FrameDataSize(120, 98, 8), 11760u);
  EXPECT_EQ(FrameDataSize(120, 98, 16), 23520u);
  EXPECT_EQ(FrameDataSize(120, 98, 24), 35280u);
  // A partial last byte is a whole byte, so the last pixels have a place.
  EXPECT_EQ(FrameDataSize(127, 97, 2), 3080u);
  // A depth outside the supported set gives a size of 0.
  EXPECT_EQ(FrameDataSize(120, 98, 4), 0u);
}

TEST(FrameDelay, CodeRule) {
  const struct {
    uint16_t ms;
    uint8_t code;
  } cases[] = {{100, 0}, {124, 0}, {125, 1}, {300, 8}, {310, 8}, {6475, 255}, {6500, 0}};
  for (const auto& c : cases) EXPECT_EQ(DelayCodeFromMs(c.ms), c.code) << c.ms << " ms";
  EXPECT_EQ(DelayMs(0), 100);
  EXPECT_EQ(DelayMs(8), 300);
  EXPECT_EQ(DelayMs(255), 6475);
  // A fresh store holds the default delay code at both ends of its kDelayPairs entries, and its
  // spare bytes read zero.
  FrameStore store;
  EXPECT_EQ(store.DelayCode(0), kDefaultDelayCode);
  EXPECT_EQ(store.DelayCode(FrameStore::kDelayPairs - 1), kDefaultDelayCode);
  EXPECT_EQ(store.Spare(3), 0);
}

}  // namespace
}  // namespace tw::picture
