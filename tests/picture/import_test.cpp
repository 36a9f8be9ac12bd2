/*
 * Tests turning an ordinary picture into an animation frame, step by step and end to end: where a
 * picture lands on the 120 x 98 screen, how brightness and contrast change a byte,
 * nearest-neighbour scaling, dithering to grey levels and reduction to each depth; then
 * ImportPicture painting frame 0, LoadPicture choosing a reader by extension, and ConvertBmpToImg.
 * ImportTheLongWay repeats an import through LoadPicture, PlacePicture and FitPicture so
 * ImportPicture's output can be compared with it. Tests that need ImageMagick's convert skip when
 * it is absent.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cstring>

#include "TestFiles.h"
#include "base/Bytes.h"
#include "picture/BmpReader.h"
#include "picture/ImgFile.h"
#include "picture/PictureImport.h"
#include "picture/PixelCodes.h"

namespace tw::picture {
namespace {

using testing::PictureRgb;
using testing::ReadFile;
using testing::Scratch;
using testing::WriteFile;

// A picture of one grey value.
Picture Grey(int w, int h, uint8_t v) {
  // Only the w*3 pixel bytes of each row are set, so any row padding keeps whatever Allocate left
  // there.
  Picture p;
  p.Allocate(w, h);
  for (int y = 0; y < h; ++y) std::memset(p.Row(y), v, size_t(w) * 3);
  return p;
}

// Writes a 24-bit .bmp of w x h whose pixel (x, y) (y from the top) is colour(x, y).
template <typename F>
void WriteBmp(const std::string& path, int w, int h, F colour) {
  // Pixels are gathered top row first as red, green, blue, the order BuildBmp24 takes.
  std::vector<uint8_t> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::array<uint8_t, 3> c = colour(x, y);
      rgb.insert(rgb.end(), c.begin(), c.end());
    }
  std::vector<uint8_t> bytes;
  // An ASSERT failure returns from this void helper, so nothing is written.
  ASSERT_EQ(BuildBmp24(rgb.data(), w, h, bytes), kPicOk);
  WriteFile(path, bytes);
}

TEST(Placement, SizeModesAndPositions) {
  // Fitting to the larger side keeps the whole picture on screen, while the smaller side covers it
  // and may overflow with negative offsets; 240 x 98 by the larger side halves to 120 x 49,
  // centred at y = (98 - 49) / 2 = 24, but by the smaller side stays 240 x 98 at x = (120 - 240) /
  // 2 = -60.
  const struct {
    int pw, ph, mode, position;
    Placement want;
  } cases[] = {
      {240, 196, kFitLargerSide, kPlaceCentre, {120, 98, 0, 0}},
      {240, 196, kFitSmallerSide, kPlaceCentre, {120, 98, 0, 0}},
      {240, 196, kFitBox, kPlaceCentre, {120, 98, 0, 0}},
      {240, 98, kFitLargerSide, kPlaceCentre, {120, 49, 0, 24}},
      {240, 98, kFitSmallerSide, kPlaceCentre, {240, 98, -60, 0}},
      {240, 98, kFitLargerSide, kPlaceTopLeft, {120, 49, 0, 0}},
      {240, 98, kFitLargerSide, kPlaceBottomRight, {120, 49, 0, 49}},
      {240, 98, kFitSmallerSide, kPlaceBottomRight, {240, 98, -120, 0}},
      {60, 196, kFitLargerSide, kPlaceCentre, {30, 98, 45, 0}},
      {60, 196, kFitSmallerSide, kPlaceTopLeft, {120, 392, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pw << "x" << c.ph << " mode " << c.mode << " position " << c.position);
    const Placement p = PlacePicture(c.pw, c.ph, 120, 98, c.mode, c.position);
    EXPECT_EQ(p.width, c.want.width);
    EXPECT_EQ(p.height, c.want.height);
    EXPECT_EQ(p.x, c.want.x);
    EXPECT_EQ(p.y, c.want.y);
  }
}

TEST(Adjust, BrightnessAndContrastOnEveryByte) {
  // Zero brightness and zero contrast leave every byte unchanged.
  for (int v = 0; v < 256; ++v) ASSERT_EQ(AdjustByte(v, 0, 0), v);
  const struct {
    int v, brightness, contrast, want;
  } cases[] = {{200, 100, 0, 255}, {20, 100, 0, 120}, {10, 0, 100, 110}, {250, 0, 100, 150},
               {100, 0, 100, 128}, {10, 0, -100, 0},  {200, 0, -100, 255}, {50, -100, 0, 0}};
  // Results clamp to 0..255: 200 + 100 gives 255 and 50 - 100 gives 0.
  for (const auto& c : cases)
    EXPECT_EQ(AdjustByte(c.v, c.brightness, c.contrast), c.want) << c.v << " " << c.brightness << " " << c.contrast;
  // The row padding is adjusted too.
  Picture p = Grey(5, 1, 10);
  AdjustPicture(p, 0, 100);
  // Byte 15 lies past the 15 pixel bytes of a 5-wide row.
  EXPECT_EQ(p.Row(0)[0], 110);
  EXPECT_EQ(p.Row(0)[15], 100);  // padding byte 0 became 100
}

TEST(Scale, NearestNeighbourInBufferOrder) {
  // 4 x 3 source; each pixel's blue byte is its buffer index.
  Picture p;
  p.Allocate(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* px = p.Row(y) + 3 * x;
      px[0] = uint8_t(y * 4 + x);
      px[1] = px[2] = 0;
    }
  // Scales in place to 3 x 5; width and height follow.
  ASSERT_TRUE(ScalePicture(p, 3, 5));
  ASSERT_EQ(p.width, 3);
  ASSERT_EQ(p.height, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(p.Row(y)[3 * x], (3 * y / 5) * 4 + 4 * x / 3) << x << "," << y;
}

TEST(Dither, RowWiseBandsAndCarriedError) {
  // Grey 100 everywhere (luminance 100). Worked by hand: in the first row the
  // first pixel is black, the second 128 (error -28, so -13 to the right),
  // the third black (87, error 87), the last 138 -> 128. The second row
  // starts from the carried errors 94, 107, 125, 105.
  Picture p = Grey(4, 2, 100);
  DitherPicture(p);
  const int want[2][4] = {{0, 128, 0, 128}, {0, 128, 128, 128}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(p.Row(y)[3 * x], want[y][x]) << x << "," << y;
      EXPECT_EQ(p.Row(y)[3 * x + 1], want[y][x]);
    }
  // The first pixel is only black or white, split at 128.
  Picture q = Grey(1, 1, 128);
  DitherPicture(q);
  // 128 goes to black and 129 to white, so white needs a value above 128.
  EXPECT_EQ(q.Row(0)[0], 0);
  q = Grey(1, 1, 129);
  DitherPicture(q);
  EXPECT_EQ(q.Row(0)[0], 255);
  // The four bands of the middle pixels at their edges.
  const struct {
    uint8_t v, want;
  } bands[] = {{207, 255}, {206, 192}, {153, 192}, {152, 128}, {89, 128}, {88, 0}};
  // With a black pixel before it and nothing carried, the middle pixel splits into 0, 128, 192 and
  // 255 at 89, 153 and 207.
  for (const auto& b : bands) {
    Picture r = Grey(3, 1, 0);
    std::memset(r.Row(0) + 3, b.v, 3);
    DitherPicture(r);
    EXPECT_EQ(r.Row(0)[3], b.want) << int(b.v);
  }
}

TEST(Reduce, EachDepthsColours) {
  Picture p;
  p.Allocate(2, 1);
  // Blue, green, red of two pixels.
  const uint8_t bgr[6] = {0xC0, 0xE3, 0xB9, 0x3F, 0x3D, 0x07};
  // Depth 16 keeps the top 5 bits of blue and red and 6 of green, so 0xE3 becomes 0xE0, 0x3D
  // becomes 0x3C and 0x07 becomes 0; depth 24 changes nothing, and depths 2 and 1 turn the first
  // pixel grey 0x80 or white and the second black.
  const struct {
    int depth;
    uint8_t want[6];
  } cases[] = {{8, {255, 255, 0xA0, 0x00, 0x20, 0x00}},
               {16, {0xC0, 0xE0, 0xB8, 0x38, 0x3C, 0x00}},
               {24, {0xC0, 0xE3, 0xB9, 0x3F, 0x3D, 0x07}},
               {2, {0x80, 0x80, 0x80, 0, 0, 0}},
               {1, {255, 255, 255, 0, 0, 0}}};
  for (const auto& c : cases) {
    // Restored before each depth so each reduction starts from the same bytes.
    std::memcpy(p.Row(0), bgr, 6);
    ReducePicture(p, c.depth);
    EXPECT_EQ(std::memcmp(p.Row(0), c.want, 6), 0) << c.depth;
    EXPECT_EQ(p.reducedDepth, c.depth);
  }
}

TEST(ImportPicture, FillsTheScreenAndKeepsWhatLiesOutside) {
  Scratch dir;
  // Left half black, right half white, 240 x 196: fills 120 x 98 in every mode.
  WriteBmp(dir.Path("halves.bmp"), 240, 196, [](int x, int) {
    return std::array<uint8_t, 3>{uint8_t(x < 120 ? 0 : 255), uint8_t(x < 120 ? 0 : 255), uint8_t(x < 120 ? 0 : 255)};
  });
  for (int mode : {kFitLargerSide, kFitSmallerSide, kFitBox}) {
    Animation a;
    // One frame filled red, so pixels the import leaves alone stand out.
    a.frames.SetCount(1);
    a.frames.Fill(0, 255, 0, 0);
    ASSERT_EQ(ImportPicture(a, 0, dir.Path("halves.bmp"), ImportSettings{mode, kPlaceCentre, 0, 0}), kImportOk);
    for (int y = 0; y < 98; ++y)
      for (int x = 0; x < 120; ++x) {
        const uint8_t* px = a.frames.Frame(0) + (size_t(y) * 120 + size_t(x)) * 3;
        // Frame bytes are red, green, blue, so byte 0 is red: the left 60 columns are black, the
        // rest white.
        ASSERT_EQ(px[0], x < 60 ? 0 : 255) << mode << " " << x << "," << y;
        ASSERT_EQ(px[1], px[0]);
      }
  }
  // 240 x 98 in mode 0 centred: 120 x 49 at (0, 24); the rows above and below keep red.
  WriteBmp(dir.Path("wide.bmp"), 240, 98, [](int, int) { return std::array<uint8_t, 3>{0, 0, 0}; });
  Animation a;
  a.frames.SetCount(1);
  a.frames.Fill(0, 255, 0, 0);
  ASSERT_EQ(ImportPicture(a, 0, dir.Path("wide.bmp"), ImportSettings{}), kImportOk);
  for (int y = 0; y < 98; ++y) {
    // Offset 30 is pixel 10 of row y; row 73 = 24 + 49 is the first row below the picture.
    const uint8_t* px = a.frames.Frame(0) + size_t(y) * 120 * 3 + 30;
    const bool inside = y >= 24 && y < 73;
    EXPECT_EQ(px[0], inside ? 0 : 255) << y;
    EXPECT_EQ(px[1], 0) << y;
  }
}

TEST(ImportPicture, ExtensionsAndUnreadableFiles) {
  Scratch dir;
  Animation a;
  std::string message;
  // x.png does not even exist, so the extension must be checked before any reading.
  EXPECT_EQ(ImportPicture(a, 0, dir.Path("x.png"), ImportSettings{}, &message), kImportBadExtension);
  EXPECT_EQ(message, "그림 파일이 아니거나 지원하지 않는 포맷입니다.");
  WriteFile(dir.Path("junk.bmp"), {'B', 'M', 1, 2, 3});
  std::string status;
  // A BM header with nothing after it passes the extension check but fails to read, and the status
  // text is filled too.
  EXPECT_EQ(ImportPicture(a, 0, dir.Path("junk.bmp"), ImportSettings{}, &message, &status), kImportUnreadable);
  EXPECT_EQ(message, "그림 파일을 읽어들일 수 없습니다.");
  EXPECT_EQ(status, "Read Error!");
  Picture p;
  EXPECT_EQ(LoadPicture(dir.Path("x.tiff"), p), kLoadBadExtension);
  EXPECT_EQ(LoadPicture(dir.Path("junk.bmp"), p), kLoadReaderFailed);
  // A failed load leaves the picture empty.
  EXPECT_TRUE(p.Empty());

  // An .img loads through the picture reader, upper-case extension too.
  const std::vector<uint8_t> rgb = {255, 255, 255, 0x80, 0x80, 0x80, 0, 0, 0, 0xC0, 0xC0, 0xC0};
  std::vector<uint8_t> img;
  // Depth 2 keeps these four grey levels exactly, so the pixels come back unchanged.
  ASSERT_EQ(BuildImg(rgb.data(), 2, 2, 2, img), kPicOk);
  WriteFile(dir.Path("p.IMG"), img);
  ASSERT_EQ(LoadPicture(dir.Path("p.IMG"), p), kLoadOk);
  EXPECT_EQ(PictureRgb(p), rgb);
}

TEST(ImportPicture, GreyJpegGivesThreeEqualBytes) {
  if (!testing::HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  Scratch dir;
  const std::string jpg = dir.Path("grey.jpg");
  ASSERT_TRUE(testing::Convert({"-size", "33x17", "gradient:white-black", "-colorspace", "Gray", jpg}));
  const std::vector<uint8_t> bytes = ReadFile(jpg);
  // One component in the frame header (SOF0: FF C0, length, precision, height, width, components).
  bool grey = false;
  // Looks for a baseline (C0) or progressive (C2) frame marker; after FF, the marker, 2 length
  // bytes, precision, 2 height and 2 width bytes, the component count is at i + 9.
  for (size_t i = 0; i + 9 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      grey = bytes[i + 9] == 1;
      break;
    }
  ASSERT_TRUE(grey) << "convert did not write a one-component JPEG";
  Picture p;
  std::string status;
  ASSERT_EQ(LoadPicture(jpg, p, &status), kLoadOk) << status;
  EXPECT_EQ(status, "OK");
  ASSERT_EQ(p.width, 33);
  ASSERT_EQ(p.height, 17);
  const std::vector<uint8_t> ours = PictureRgb(p);
  for (size_t i = 0; i < ours.size(); i += 3) {
    ASSERT_EQ(ours[i], ours[i + 1]);
    ASSERT_EQ(ours[i], ours[i + 2]);
  }
  // Must equal convert's own decoding of the same file.
  EXPECT_EQ(ours, testing::ConvertToRgb(jpg));
}

// The import steps one by one on the whole picture: load, place, fit, paint.
void ImportTheLongWay(Animation& anim, const std::string& path, const ImportSettings& s) {
  Picture pic;
  ASSERT_EQ(LoadPicture(path, pic), kLoadOk);
  const ScreenGeometry& g = anim.geometry;
  // The picture is placed at the screen size, then FitPicture brings it to the placed size with
  // the settings' brightness, contrast and the animation's depth.
  const Placement p = PlacePicture(pic.width, pic.height, g.width, g.height, s.sizeMode, s.position);
  ASSERT_TRUE(FitPicture(pic, p.width, p.height, s.brightness, s.contrast, g.depth));
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      // Picture rows are bottom-up, so row y lands on screen row p.y + height - 1 - y; pixels off
      // the screen are skipped.
      const int sx = p.x + x, sy = p.y + pic.height - 1 - y;
      if (sx < 0 || sy < 0 || sx >= g.width || sy >= g.height) continue;
      uint8_t* dst = anim.frames.Frame(0) + (size_t(sy) * size_t(g.width) + size_t(sx)) * 3;
      const uint8_t* src = pic.Row(y) + 3 * x;
      // Picture bytes are blue, green, red; the frame takes red, green, blue.
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
}

TEST(ImportPicture, ScalingWhileReadingEqualsTheStepByStepPath) {
  if (!testing::HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  Scratch dir;
  // Cases mix shrinking and enlarging, every fit mode and position, progressive and grey JPEGs,
  // 24-bit and 16-colour BMPs and interlaced GIFs, at depths from 1 to 24.
  const struct {
    const char* name;
    std::vector<std::string> make;
    ImportSettings settings;
    int depth;
  } cases[] = {
      {"down.jpg", {"-seed", "1", "-size", "301x203", "plasma:fractal"}, {kFitLargerSide, kPlaceCentre, 0, 0}, 2},
      {"up.jpg", {"-seed", "2", "-size", "50x30", "plasma:fractal"}, {kFitSmallerSide, kPlaceBottomRight, 20, -30}, 8},
      {"box.jpg", {"-seed", "3", "-size", "97x131", "plasma:fractal", "-interlace", "JPEG"}, {kFitBox, kPlaceTopLeft, 0, 40}, 1},
      {"grey.jpg", {"-size", "64x40", "gradient:white-black", "-colorspace", "Gray"}, {kFitLargerSide, kPlaceCentre, -20, 0}, 16},
      {"b24.bmp", {"-seed", "4", "-size", "251x97", "plasma:fractal", "-type", "truecolor", "BMP3:"}, {kFitSmallerSide, kPlaceCentre, 0, 0}, 2},
      {"b4.bmp", {"-size", "37x23", "gradient:red-blue", "-colors", "16", "-type", "palette", "-compress", "none", "BMP3:"}, {kFitLargerSide, kPlaceCentre, 0, 0}, 24},
      {"inter.gif", {"-seed", "5", "-size", "173x61", "plasma:fractal", "-colors", "64", "-interlace", "GIF"}, {kFitLargerSide, kPlaceTopLeft, 10, 10}, 2},
      {"small.gif", {"-seed", "6", "-size", "30x20", "plasma:fractal", "-colors", "32"}, {kFitSmallerSide, kPlaceCentre, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Path(c.name);
    std::vector<std::string> args = c.make;
    // A BMP3: prefix must join the file name in one argument, so the path is appended to it
    // instead of pushed after it.
    if (args.back() == "BMP3:") {
      args.back() += file;
    } else {
      args.push_back(file);
    }
    ASSERT_TRUE(testing::Convert(args));
    Animation fast, longWay;
    fast.geometry.depth = longWay.geometry.depth = c.depth;
    ASSERT_EQ(ImportPicture(fast, 0, file, c.settings), kImportOk);
    ImportTheLongWay(longWay, file, c.settings);
    // Compares the whole frame slot, including bytes the picture did not cover.
    EXPECT_EQ(std::memcmp(fast.frames.Frame(0), longWay.frames.Frame(0), FrameStore::kSlotBytes), 0);
    const uint8_t* f = fast.frames.Frame(0);
    // Keeps both paths from passing by agreeing on a blank frame.
    EXPECT_TRUE(std::any_of(f, f + 120 * 98 * 3, [&](uint8_t v) { return v != f[0]; })) << "a blank frame";
  }
}

TEST(ConvertBmpToImg, SizeLimitAndTwoBitOutput) {
  Scratch dir;
  WriteBmp(dir.Path("big.bmp"), 129, 98, [](int, int) { return std::array<uint8_t, 3>{0, 0, 0}; });
  std::string message, out;
  EXPECT_EQ(ConvertBmpToImg(dir.Path("big.bmp"), &message, &out), kImportTooLarge);
  EXPECT_EQ(message, "원본 파일의 크기가 너무 큽니다.");
  // 129 columns is one past the limit, and no output file is left behind.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));

  // 128 x 98: grey levels by column from the red byte, no dithering.
  const uint8_t reds[4] = {0x10, 0x90, 0xD0, 0xF0};
  // Red cycles 0x10, 0x90, 0xD0, 0xF0 across the columns while green follows the row; green does
  // not change the result.
  WriteBmp(dir.Path("ok.bmp"), 128, 98, [&](int x, int y) {
    return std::array<uint8_t, 3>{reds[x % 4], uint8_t(y), 0};
  });
  ASSERT_EQ(ConvertBmpToImg(dir.Path("ok.bmp"), &message, &out), kPicOk);
  EXPECT_EQ(out, dir.Path("ok.img"));
  const std::vector<uint8_t> img = ReadFile(out);
  // Two bits per pixel: 128 * 98 / 4 = 3136 data bytes after the 48-byte header.
  ASSERT_EQ(img.size(), 48u + 128 * 98 / 4);
  EXPECT_EQ(GetLE16(&img[4]), 128);
  EXPECT_EQ(GetLE16(&img[6]), 98);
  EXPECT_EQ(img[10], 2);
  EXPECT_EQ(GetLE16(&img[12]), 256);
  EXPECT_EQ(std::memcmp(&img[17], "Reserved area", 14), 0);
  // The first pixel takes the top two bits, so every byte comes out the same.
  for (size_t i = 48; i < img.size(); ++i) ASSERT_EQ(img[i], 0b00011011) << i;  // codes 0, 1, 2, 3

  // A missing source fails at reading, with its own message.
  EXPECT_EQ(ConvertBmpToImg(dir.Path("none.bmp"), &message), kLoadReaderFailed);
  EXPECT_EQ(message, "변환하려는 그래픽 파일을 읽을 수 없습니다.");
}

}  // namespace
}  // namespace tw::picture
