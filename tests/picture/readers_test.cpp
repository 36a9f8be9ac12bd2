// Our BMP and GIF readers against an independent decoder: ImageMagick's
// convert, on a small generated set.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "base/Bytes.h"
#include "picture/BmpReader.h"
#include "picture/GifReader.h"

namespace tw::picture {
namespace {

using testing::Convert;
using testing::ConvertToRgb;
using testing::PictureRgb;
using testing::ReadFile;
using testing::Scratch;
using testing::WriteFile;

// Each test is skipped when ImageMagick's convert is absent. Files made during a test go into the
// Scratch directory.
class AgainstImageMagick : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  Scratch dir;
};

// The odd widths force BMP row padding to a multiple of 4 bytes. At 13 pixels, 1 bit needs 2 bytes
// per row, padded to 4. At 4 bits it needs 7, padded to 8. At 8 bits, 15 wide, it needs 15, padded
// to 16. At 24 bits it needs 39, padded to 40.
TEST_F(AgainstImageMagick, BmpAtEveryDepthWithRowPadding) {
  const struct {
    int bits;
    std::vector<std::string> make;
  } cases[] = {
      {1, {"-size", "13x7", "gradient:red-blue", "-colors", "2", "-type", "palette"}},
      {4, {"-size", "13x9", "gradient:red-blue", "-colors", "16", "-type", "palette"}},
      {8, {"-seed", "3", "-size", "15x11", "plasma:fractal", "-colors", "200", "-type", "palette"}},
      {24, {"-seed", "4", "-size", "13x5", "plasma:fractal", "-type", "truecolor"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    const std::string file = dir.Path("b" + std::to_string(c.bits) + ".bmp");
    std::vector<std::string> args = c.make;
    // Asks for an uncompressed BMP with the 40-byte version 3 info header, so the field offsets
    // checked below apply.
    args.insert(args.end(), {"-compress", "none", "BMP3:" + file});
    ASSERT_TRUE(Convert(args));
    const std::vector<uint8_t> bytes = ReadFile(file);
    // The 14-byte file header plus the 40-byte info header. Bits per pixel sits at offset 28.
    ASSERT_GE(bytes.size(), 54u);
    // Without this check, a depth picked by convert could make a case test some other depth than
    // the one it names.
    ASSERT_EQ(GetLE16(&bytes[28]), c.bits) << "convert chose another depth";
    Picture pic;
    std::string status;
    ASSERT_EQ(ReadBmp(bytes.data(), bytes.size(), pic, status), 0) << status;
    EXPECT_EQ(status, "OK");
    const std::vector<uint8_t> want = ConvertToRgb(file);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(PictureRgb(pic), want);
  }
}

TEST_F(AgainstImageMagick, RunLengthBmpIsRefused) {
  const std::string file = dir.Path("rle.bmp");
  ASSERT_TRUE(Convert({"-seed", "3", "-size", "15x11", "plasma:fractal", "-colors", "200", "-type", "palette",
                       "-compress", "RLE", "BMP3:" + file}));
  const std::vector<uint8_t> bytes = ReadFile(file);
  // The compression field is at offset 30. A value of 1 means 8-bit run-length coding.
  ASSERT_EQ(GetLE32(&bytes[30]), 1u) << "convert did not compress";
  Picture pic;
  std::string status;
  EXPECT_EQ(ReadBmp(bytes.data(), bytes.size(), pic, status), 1);
  EXPECT_EQ(status, "This is a compressed file.");
  // A refused file leaves the picture empty.
  EXPECT_TRUE(pic.Empty());
}

// Position of the first image descriptor of a GIF, walking its blocks.
size_t FirstImage(const std::vector<uint8_t>& g) {
  // A GIF starts with a 6-byte signature and a 7-byte screen descriptor, so 13 bytes. If bit 0x80
  // of byte 10 is set, a global table of 2 << (low 3 bits) three-byte entries follows. Each '!'
  // extension is skipped past its introducer and label, then past sub-blocks led by length bytes,
  // then past the zero terminator.
  size_t at = 13 + ((g[10] & 0x80) ? 3 * (size_t(2) << (g[10] & 7)) : 0);
  while (at < g.size() && g[at] == '!') {
    at += 2;
    while (at < g.size() && g[at]) at += g[at] + 1;
    ++at;
  }
  return at;
}

// The reference can differ from the file read, for example with a "[0]" suffix that picks one
// frame for convert's decoding.
void ExpectSame(const std::string& file, const std::string& reference, GifInfo* info = nullptr) {
  const std::vector<uint8_t> bytes = ReadFile(file);
  Picture pic;
  std::string status;
  ASSERT_EQ(ReadGif(bytes.data(), bytes.size(), file, pic, status, info), 0) << status;
  EXPECT_EQ(status, "OK");
  const std::vector<uint8_t> want = ConvertToRgb(reference);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(PictureRgb(pic), want);
}

TEST_F(AgainstImageMagick, GifWithLocalColourTable) {
  const std::string plain = dir.Path("plain.gif");
  ASSERT_TRUE(Convert({"-size", "17x9", "gradient:red-blue", "-colors", "8", plain}));
  std::vector<uint8_t> g = ReadFile(plain);
  ASSERT_TRUE(g[10] & 0x80);
  // Give the image the real colours as its local table and spoil the global one.
  const size_t entries = size_t(2) << (g[10] & 7);
  const std::vector<uint8_t> table(g.begin() + 13, g.begin() + 13 + long(3 * entries));
  // Inverting every global entry makes any use of the global table show up in the pixels.
  for (size_t i = 0; i < 3 * entries; ++i) g[13 + i] = uint8_t(~g[13 + i]);
  const size_t image = FirstImage(g);
  ASSERT_EQ(g[image], ',');
  // The packed byte of the image descriptor is at offset 9, after ',' and four 2-byte fields. The
  // interlace bit 0x40 is kept, the local-table flag is set, and the global table's size field is
  // copied.
  g[image + 9] = uint8_t((g[image + 9] & 0x40) | 0x80 | (g[10] & 7));
  // The local table goes directly after the 10-byte image descriptor.
  g.insert(g.begin() + long(image + 10), table.begin(), table.end());
  const std::string local = dir.Path("local.gif");
  WriteFile(local, g);
  GifInfo info;
  ExpectSame(local, local, &info);
  EXPECT_TRUE(info.localTable);
  EXPECT_TRUE(info.globalTable);
  // convert's agreement with the untouched file confirms that the edited file still shows the real
  // colours.
  EXPECT_EQ(ConvertToRgb(local), ConvertToRgb(plain));
}

TEST_F(AgainstImageMagick, InterlacedGif) {
  const std::string file = dir.Path("interlaced.gif");
  ASSERT_TRUE(Convert({"-seed", "5", "-size", "31x23", "plasma:fractal", "-colors", "64", "-interlace", "GIF", file}));
  GifInfo info;
  ExpectSame(file, file, &info);
  EXPECT_TRUE(info.interlaced);
}

TEST_F(AgainstImageMagick, GifWhoseCodeTableFillsAndClears) {
  const std::string file = dir.Path("noise.gif");
  // Random noise in 256 colours compresses badly. The LZW codes reach 12 bits and the code table
  // has to be cleared again once it fills.
  ASSERT_TRUE(Convert({"-seed", "1", "-size", "120x90", "xc:", "+noise", "Random", "-colors", "256", file}));
  GifInfo info;
  ExpectSame(file, file, &info);
  EXPECT_EQ(info.maxCodeSize, 12);
  EXPECT_GE(info.clearCodes, 2) << "the table never filled up";
  // A version of 89 means the file has the GIF89a signature.
  EXPECT_EQ(info.version, 89);
}

TEST_F(AgainstImageMagick, TwoImageGifGivesTheFirst) {
  const std::string file = dir.Path("two.gif");
  ASSERT_TRUE(Convert({"-size", "9x7", "xc:red", "-size", "9x7", "gradient:blue-yellow", file}));
  ExpectSame(file, file + "[0]");
  // Proves the two frames differ, so matching frame [0] shows that the first frame was the one
  // returned.
  EXPECT_NE(ConvertToRgb(file + "[0]"), ConvertToRgb(file + "[1]"));
}

}  // namespace
}  // namespace tw::picture
