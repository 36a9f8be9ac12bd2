/*
 * Checks the handset file formats against hand-built bytes: .eba animations are built, saved and
 * loaded at every depth and compared header byte by header byte, with range limits, transparency
 * words, delays and single-frame previews; .an1 files are imported into an Animation; legacy .pca
 * and .pca2 indexes and frames are read into two output layouts; .img and .pht pictures
 * round-trip; and frames export as BMP. MakeAnimation, MakeAn1 and MakePca build the inputs, and
 * Scratch gives each test a folder for real files.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "TestFiles.h"
#include "base/Bytes.h"
#include "picture/EbaFile.h"
#include "picture/ImgFile.h"
#include "picture/LegacyFiles.h"
#include "picture/PixelCodes.h"

namespace tw::picture {
namespace {

using testing::FillPattern;
using testing::ReadFile;
using testing::SameFrames;
using testing::Scratch;
using testing::WriteFile;

// Sets the geometry first, then FillPattern fills the given number of frames; the seed varies the
// pattern.
Animation MakeAnimation(int w, int h, int depth, int frames, unsigned seed = 1) {
  Animation a;
  a.geometry = ScreenGeometry{w, h, depth};
  FillPattern(a, frames, seed);
  return a;
}

TEST(EbaFile, EveryDepthRoundTripsFramesDelaysAndHeaderBytes) {
  Scratch dir;
  for (int depth : {1, 2, 8, 16, 24}) {
    SCOPED_TRACE(depth);
    // Sizes vary with depth: 81 wide at depth 24, 61 high at depth 1, otherwise 120 x 98, with
    // three frames each.
    Animation a = MakeAnimation(depth == 24 ? 81 : 120, depth == 1 ? 61 : 98, depth, 3, unsigned(depth));
    // Set so the test can see SaveEba clear it.
    a.modified = true;
    const std::string path = dir.Path("a" + std::to_string(depth) + ".eba");
    ASSERT_EQ(SaveEba(path, a), kPicOk);
    EXPECT_FALSE(a.modified);
    const std::vector<uint8_t> bytes = ReadFile(path);
    const size_t frameSize = FrameDataSize(a.geometry.width, a.geometry.height, depth);
    // Frame data starts at 150, or at 152 for depth 8 and up, where a two-byte XX marker comes
    // first; the file is exactly that plus three frames.
    const size_t first = depth >= 8 ? 152 : 150;
    ASSERT_EQ(bytes.size(), first + 3 * frameSize);
    EXPECT_EQ(std::memcmp(bytes.data(), "ANI ", 4), 0);
    EXPECT_EQ(GetLE16(&bytes[4]), a.geometry.width);
    EXPECT_EQ(GetLE16(&bytes[6]), a.geometry.height);
    EXPECT_EQ(GetLE16(&bytes[8]), a.geometry.width);
    EXPECT_EQ(bytes[10], depth);
    // With this animation's transparency settings the word at 12 reads 4 at depth 2 and 256 at the
    // other depths.
    EXPECT_EQ(GetLE16(&bytes[12]), depth == 2 ? 4 : 256);
    // Byte 48 is the frame count; the delay table starts at 50 with one 16-bit millisecond value
    // per frame, so frame 1's is at 52.
    EXPECT_EQ(bytes[48], 3);
    EXPECT_EQ(GetLE16(&bytes[50 + 2]), DelayMs(a.frames.DelayCode(1)));
    if (depth >= 8) EXPECT_EQ(std::memcmp(&bytes[150], "XX", 2), 0);

    Animation b;
    ASSERT_EQ(LoadEba(path, b), kPicOk);
    EXPECT_EQ(b.geometry.width, a.geometry.width);
    EXPECT_EQ(b.geometry.height, a.geometry.height);
    EXPECT_EQ(b.geometry.depth, depth);
    EXPECT_TRUE(SameFrames(a, b));
    std::vector<uint8_t> again;
    // Rebuilding from the loaded copy must reproduce the saved file exactly.
    ASSERT_EQ(BuildEba(b, again), kPicOk);
    EXPECT_EQ(again, bytes);
  }
}

TEST(EbaFile, DepthTwoFramesStartAt150AndDepthSixteenAt152) {
  Animation a = MakeAnimation(120, 98, 2, 1);
  std::vector<uint8_t> two;
  ASSERT_EQ(BuildEba(a, two), kPicOk);
  // The first frame's 2-bit codes, packed in Eba order, must sit at 150 with no marker before
  // them.
  std::vector<uint8_t> code(FrameDataSize(120, 98, 2), 0);
  EncodePixels(a.frames.Frame(0), 120 * 98, 2, CodeOrder::Eba, code.data());
  EXPECT_EQ(std::memcmp(&two[150], code.data(), code.size()), 0);

  a.geometry.depth = 16;
  // Refilled after the depth change so the pixels suit 16 bits.
  FillPattern(a, 1, 5);
  std::vector<uint8_t> sixteen;
  ASSERT_EQ(BuildEba(a, sixteen), kPicOk);
  EXPECT_EQ(sixteen[150], 'X');
  EXPECT_EQ(sixteen[151], 'X');
  // At depth 16 the marker fills 150-151 and the first pixel's 5-6-5 word follows, little-endian.
  EXPECT_EQ(GetLE16(&sixteen[152]), Encode565(a.frames.Frame(0)));
}

TEST(EbaFile, ColourFramesWithoutTheMarkerAreReadFrom150) {
  Animation a = MakeAnimation(80, 60, 8, 2);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(BuildEba(a, bytes), kPicOk);
  // Removing the marker moves the frames to 150 and shortens the file by two; the loader still
  // finds them.
  bytes.erase(bytes.begin() + 150, bytes.begin() + 152);
  Animation b;
  ASSERT_EQ(LoadEbaFromBytes(bytes.data(), bytes.size(), b), kPicOk);
  EXPECT_TRUE(SameFrames(a, b));
}

TEST(EbaFile, HeaderChecksRefuseOutOfRangeAndAcceptTheLimits) {
  Animation good = MakeAnimation(100, 80, 1, 1);
  std::vector<uint8_t> base;
  ASSERT_EQ(BuildEba(good, base), kPicOk);
  // Each case patches width, height, depth and count into a valid depth-1 file; 80 to 128 wide, 60
  // to 98 high and up to 50 frames are accepted, while one step past any limit, or depth 4, is
  // refused.
  const struct {
    int width, height, depth, count;
    bool ok;
  } cases[] = {{79, 80, 1, 1, false}, {129, 80, 1, 1, false}, {100, 59, 1, 1, false}, {100, 99, 1, 1, false},
               {100, 80, 4, 1, false}, {100, 80, 1, 51, false}, {80, 60, 1, 1, true},  {128, 98, 1, 1, true},
               {100, 80, 1, 50, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " depth " << c.depth << " count " << c.count);
    std::vector<uint8_t> bytes = base;
    PutLE16(&bytes[4], uint16_t(c.width));
    PutLE16(&bytes[6], uint16_t(c.height));
    bytes[10] = uint8_t(c.depth);
    bytes[48] = uint8_t(c.count);
    // The body is sized for count depth-1 frames at the patched size, so the file length matches
    // what the header describes at depth 1.
    bytes.resize(150 + size_t(c.count) * FrameDataSize(c.width, c.height, 1), 0);
    // A filled target shows that a refused load keeps its previous width and frames.
    Animation target = MakeAnimation(120, 98, 2, 2, 9);
    const Animation before = target;
    std::string message;
    const int r = LoadEbaFromBytes(bytes.data(), bytes.size(), target, &message);
    if (c.ok) {
      EXPECT_EQ(r, kPicOk);
      EXPECT_EQ(target.frames.Count(), c.count);
    } else {
      EXPECT_EQ(r, kPicBadFormat);
      EXPECT_EQ(message, "애니메이션 파일의 포맷을 인식할 수 없습니다. ");
      EXPECT_EQ(target.geometry.width, 120);
      EXPECT_TRUE(SameFrames(before, target));
    }
  }
}

TEST(EbaFile, EmptyAnimationAndMissingFile) {
  Scratch dir;
  Animation a = MakeAnimation(120, 98, 2, 0);
  // Zero frames still save; loading the file replaces b's three frames with none.
  ASSERT_EQ(SaveEba(dir.Path("empty.eba"), a), kPicOk);
  Animation b = MakeAnimation(120, 98, 2, 3);
  ASSERT_EQ(LoadEba(dir.Path("empty.eba"), b), kPicOk);
  EXPECT_EQ(b.frames.Count(), 0);
  std::string message;
  EXPECT_EQ(LoadEba(dir.Path("missing.eba"), b, &message), kPicOpenFailed);
  EXPECT_EQ(message, "애니메이션 파일을 찾을 수 없습니다.");
  // Saving into a folder that does not exist gives kPicCreateFailed.
  EXPECT_EQ(SaveEba(dir.Path("no/such/folder/x.eba"), a), kPicCreateFailed);
}

TEST(EbaFile, TransparencyByDepth) {
  // Depth 8 with transparency off writes 256 and loads back off with white.
  Animation a = MakeAnimation(120, 98, 8, 1);
  a.transparency = Transparency{false, 0x1C, {0, 0xFF, 0}};
  std::vector<uint8_t> bytes;
  ASSERT_EQ(BuildEba(a, bytes), kPicOk);
  EXPECT_EQ(GetLE16(&bytes[12]), 256);
  Animation b;
  // Preset on so the load visibly turns it off.
  b.transparency.on = true;
  ASSERT_EQ(LoadEbaFromBytes(bytes.data(), bytes.size(), b), kPicOk);
  EXPECT_FALSE(b.transparency.on);
  // With transparency off, the loaded colour is white rather than the green that was set.
  EXPECT_EQ(b.transparency.rgb, (std::array<uint8_t, 3>{255, 255, 255}));

  // Depth 8 with transparency on: the palette code and its colour.
  a.transparency.on = true;
  ASSERT_EQ(BuildEba(a, bytes), kPicOk);
  // Now the word carries the palette code 0x1C instead of 256, and loading turns transparency on
  // with green.
  EXPECT_EQ(GetLE16(&bytes[12]), 0x1C);
  ASSERT_EQ(LoadEbaFromBytes(bytes.data(), bytes.size(), b), kPicOk);
  EXPECT_TRUE(b.transparency.on);
  EXPECT_EQ(b.transparency.rgb, (std::array<uint8_t, 3>{0, 255, 0}));

  // Depth 16: the code is written either way, byte 16 tells whether it is on.
  Animation c = MakeAnimation(120, 98, 16, 1);
  c.transparency = Transparency{false, 0xF800, {255, 0, 0}};
  ASSERT_EQ(BuildEba(c, bytes), kPicOk);
  // At depth 16 the word holds the 5-6-5 code whether or not transparency is on, and byte 16 is
  // the on flag; 0xF800 read as 5-6-5 is full red, matching the loaded colour.
  EXPECT_EQ(GetLE16(&bytes[12]), 0xF800);
  EXPECT_EQ(bytes[16], 0);
  c.transparency.on = true;
  ASSERT_EQ(BuildEba(c, bytes), kPicOk);
  EXPECT_EQ(bytes[16], 1);
  Animation d;
  ASSERT_EQ(LoadEbaFromBytes(bytes.data(), bytes.size(), d), kPicOk);
  EXPECT_TRUE(d.transparency.on);
  EXPECT_EQ(d.transparency.code, 0xF800);
  EXPECT_EQ(d.transparency.rgb, (std::array<uint8_t, 3>{255, 0, 0}));
}

TEST(EbaFile, StoredDelaysReadBackAsCodes) {
  Animation a = MakeAnimation(120, 98, 2, 2);
  std::vector<uint8_t> bytes;
  a.frames.SetDelayCode(0, 8);
  ASSERT_EQ(BuildEba(a, bytes), kPicOk);
  // Code 8 is stored as 300 ms.
  EXPECT_EQ(GetLE16(&bytes[50]), 300);
  // Frame 1's stored delay becomes 310 and still loads as code 8, so loading maps milliseconds
  // back to a code rather than keeping them.
  PutLE16(&bytes[52], 310);
  Animation b;
  ASSERT_EQ(LoadEbaFromBytes(bytes.data(), bytes.size(), b), kPicOk);
  EXPECT_EQ(b.frames.DelayCode(0), 8);
  EXPECT_EQ(b.frames.DelayCode(1), 8);
}

TEST(EbaFile, PreviewFrame) {
  Animation a = MakeAnimation(96, 64, 16, 3);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(BuildEba(a, bytes), kPicOk);
  RgbImage img;
  // Decodes only frame 2 into an RgbImage of the animation's size; its bytes must equal the stored
  // frame.
  ASSERT_EQ(ReadEbaFrameFromBytes(bytes.data(), bytes.size(), 2, img), kPicOk);
  EXPECT_EQ(img.width, 96);
  EXPECT_EQ(img.height, 64);
  EXPECT_EQ(std::memcmp(img.rgb.data(), a.frames.Frame(2), img.rgb.size()), 0);
  std::string message;
  // Index 3 equals the frame count, so it is out of range.
  EXPECT_EQ(ReadEbaFrameFromBytes(bytes.data(), bytes.size(), 3, img, &message), kPicBadArgument);
  EXPECT_FALSE(message.empty());
}

// An .an1 file: magic, 2 unexamined bytes, 2 or 4, entries, frames, delay
// entries, 2400-byte frame records.
std::vector<uint8_t> MakeAn1(int byte5, const std::vector<uint8_t>& delayCodes, int frames,
                             const Animation* source = nullptr) {
  // Byte 5 is the depth byte, byte 6 the number of delay entries, byte 7 the frame count.
  std::vector<uint8_t> f = {'a', 'n', '1', 0, 0, uint8_t(byte5), uint8_t(delayCodes.size()), uint8_t(frames)};
  for (uint8_t c : delayCodes) {
    // Each delay entry is two bytes, 0 and then the code.
    f.push_back(0);
    f.push_back(c);
  }
  for (int i = 0; i < frames; ++i) {
    std::vector<uint8_t> rec(2400, 0);
    // Depth is byte5 / 2, so 4 gives depth 2 and 2 gives depth 1; without a source each record
    // stays all zero.
    if (source) EncodePixels(source->frames.Frame(i), 120 * 80, byte5 / 2, CodeOrder::Eba, rec.data());
    f.insert(f.end(), rec.begin(), rec.end());
  }
  return f;
}

TEST(An1File, ConvertsToEbaKeepingFramesAndDelays) {
  Scratch dir;
  const Animation source = MakeAnimation(120, 80, 2, 3, 4);
  WriteFile(dir.Path("old.AN1"), MakeAn1(4, {0, 8, 255}, 3, &source));
  // Preloaded with five depth-8 frames so the import must replace geometry and frames.
  Animation a = MakeAnimation(120, 98, 8, 5);
  int dropped = -1;
  ASSERT_EQ(ImportAn1(dir.Path("old.AN1"), a, nullptr, &dropped), kPicOk);
  EXPECT_EQ(dropped, 0);
  // The animation is named after the source with .eba, even from an upper-case .AN1.
  EXPECT_EQ(a.fileName, dir.Path("old.eba"));
  EXPECT_EQ(a.geometry.width, 120);
  EXPECT_EQ(a.geometry.height, 80);
  EXPECT_EQ(a.geometry.depth, 2);
  ASSERT_EQ(a.frames.Count(), 3);
  EXPECT_EQ(a.frames.DelayCode(0), 0);
  EXPECT_EQ(a.frames.DelayCode(1), 8);
  EXPECT_EQ(a.frames.DelayCode(2), 255);
  EXPECT_EQ(std::memcmp(a.frames.Frame(1), source.frames.Frame(1), 120 * 80 * 3), 0);

  // Saved as .eba and read again, frames and delays stay.
  ASSERT_EQ(SaveEba(a.fileName, a), kPicOk);
  Animation b;
  ASSERT_EQ(LoadEba(a.fileName, b), kPicOk);
  EXPECT_TRUE(SameFrames(a, b));
  EXPECT_EQ(b.frames.DelayCode(2), 255);
}

TEST(An1File, RefusesOtherDepthsAndKeepsFiftyFrames) {
  Animation a = MakeAnimation(120, 98, 2, 1);
  const Animation before = a;
  // A byte 5 of 3 is neither 2 nor 4, so the file is refused and the animation left as it was.
  std::vector<uint8_t> bad = MakeAn1(3, {8}, 1);
  std::string message;
  EXPECT_EQ(ImportAn1FromBytes(bad.data(), bad.size(), a, &message), kPicBadFormat);
  EXPECT_FALSE(message.empty());
  EXPECT_TRUE(SameFrames(before, a));

  // Sixty frames but two delay entries: 50 frames are kept, 10 reported dropped, and frames past
  // the entries get the default code.
  std::vector<uint8_t> many = MakeAn1(2, {1, 2}, 60);
  int dropped = 0;
  ASSERT_EQ(ImportAn1FromBytes(many.data(), many.size(), a, nullptr, &dropped), kPicOk);
  EXPECT_EQ(a.frames.Count(), 50);
  EXPECT_EQ(dropped, 10);
  EXPECT_EQ(a.geometry.depth, 1);
  EXPECT_EQ(a.frames.DelayCode(1), 2);
  EXPECT_EQ(a.frames.DelayCode(2), kDefaultDelayCode);  // no delay entry
  // Only an .an1 extension is replaced; any other name gets .eba appended.
  EXPECT_EQ(An1ToEbaName("x/y.an1"), "x/y.eba");
  EXPECT_EQ(An1ToEbaName("x/y.dat"), "x/y.dat.eba");
}

// A legacy file with one frame whose bitmap has the given set pixels.
std::vector<uint8_t> MakePca(int kind, const std::vector<std::pair<int, int>>& blackPixels) {
  // The bitmap is bands of 8 rows, 51 bytes wide for .pca and 64 for .pca2, one byte per column.
  const int columns = kind == kLegacyPca ? 51 : 64;
  std::vector<uint8_t> f(100, 0);
  std::memcpy(f.data(), kind == kLegacyPca ? "ZE Zarirav Data - DA Zivuriv\x1A" : "ZE ZariravData2 - DA Zivuriv\x1A", 29);
  std::memcpy(&f[32], "\x01\x00\x00\x00\x01\x00" "brinkle", 13);
  std::memcpy(&f[64], "Title that fills all 32 bytes!!!", 32);
  // Bytes 64-95 hold the title and 96 the frame count; one record follows the 100-byte header.
  PutLE32(&f[96], 1);
  // Record: 16-byte name, signed 16-bit delay, then the kind's bitmap.
  std::vector<uint8_t> rec(18 + size_t(kLegacyFrameSizes[kind]), 0);
  std::memcpy(rec.data(), "frame-name-16-ch", 16);
  PutLE16(&rec[16], uint16_t(-5));
  // Row r, column c sets bit 7 - r % 8 of byte (r / 8) * columns + c; (9, 10) sets 0x40 in byte
  // columns + 10.
  for (auto [row, col] : blackPixels) rec[18 + size_t((row / 8) * columns + col)] |= uint8_t(0x80 >> (row % 8));
  f.insert(f.end(), rec.begin(), rec.end());
  return f;
}

TEST(LegacyFile, IndexAndBothHandsetLayouts) {
  for (int kind : {kLegacyPca, kLegacyPca2}) {
    SCOPED_TRACE(kind);
    const std::vector<uint8_t> f = MakePca(kind, {{0, 0}, {9, 10}, {95, 50}, {40, 7}});
    PcaIndex index;
    ASSERT_EQ(ReadPcaIndexFromBytes(f.data(), f.size(), index), kPicOk);
    EXPECT_EQ(index.kind, kind);
    EXPECT_EQ(index.title, "Title that fills all 32 bytes!!!");
    ASSERT_EQ(index.count, 1);
    EXPECT_EQ(index.frames[0].name, "frame-name-16-ch");
    EXPECT_EQ(index.frames[0].delay, -5);

    LegacyFrame wide;
    // 768 bytes fit at768's indexing: 8 groups of 8 columns, 96 bytes each, 64 columns in all.
    ASSERT_EQ(ReadLegacyFrameFromBytes(f.data(), f.size(), index.frames[0].offset, kind, 768, wide), kPicOk);
    EXPECT_EQ(wide.name, "frame-name-16-ch");
    // Byte (column / 8) * 96 + row, bit 0 the leftmost column; .pca moves 6 right.
    const int shift = kind == kLegacyPca ? 6 : 0;
    const auto at768 = [&](int row, int col) { return (wide.out[size_t((col / 8) * 96 + row)] >> (col % 8)) & 1; };
    EXPECT_EQ(at768(0, 0 + shift), 1);
    EXPECT_EQ(at768(9, 10 + shift), 1);
    EXPECT_EQ(at768(95, 50 + shift), 1);
    EXPECT_EQ(at768(40, 7 + shift), 1);
    int set = 0;
    // Exactly four set bits overall, so no other pixel was set along the way.
    for (uint8_t b : wide.out) set += __builtin_popcount(b);
    EXPECT_EQ(set, 4);

    LegacyFrame narrow;
    // 612 bytes fit at612's indexing: 51 columns of 12 bands.
    ASSERT_EQ(ReadLegacyFrameFromBytes(f.data(), f.size(), index.frames[0].offset, kind, 612, narrow), kPicOk);
    // Byte column * 12 + band, bit 7 the band's top row; .pca2 shows its middle 51 columns.
    const int from = kind == kLegacyPca ? 0 : 6;
    const auto at612 = [&](int row, int col) {
      return (narrow.out[size_t(col * 12 + row / 8)] >> (7 - row % 8)) & 1;
    };
    EXPECT_EQ(at612(9, 10 - from), 1);
    EXPECT_EQ(at612(40, 7 - from), 1);
    // Column 0 lies left of the middle 51 columns of a .pca2, so only .pca checks (0, 0).
    if (kind == kLegacyPca) EXPECT_EQ(at612(0, 0), 1);
  }
  PcaIndex index;
  std::vector<uint8_t> f = MakePca(0, {});
  // Flipping one bit of the signature makes the index unreadable.
  f[5] ^= 1;
  EXPECT_EQ(ReadPcaIndexFromBytes(f.data(), f.size(), index), kPicBadFormat);
}

TEST(ImgFile, WritesAndReadsEveryDepthWithTheImgCodes) {
  Scratch dir;
  for (int depth : {1, 2, 8, 16, 24}) {
    SCOPED_TRACE(depth);
    Animation a = MakeAnimation(37, 11, depth, 1, 3);
    ASSERT_EQ(WriteFrameImg(a, 0, dir.Path("f.img")), kPicOk);
    const std::vector<uint8_t> bytes = ReadFile(dir.Path("f.img"));
    // A 48-byte header, then the frame data with no marker.
    ASSERT_EQ(bytes.size(), 48 + FrameDataSize(37, 11, depth));
    EXPECT_EQ(std::memcmp(bytes.data(), "IMG ", 4), 0);
    EXPECT_EQ(GetLE16(&bytes[4]), 37);
    EXPECT_EQ(GetLE16(&bytes[6]), 11);
    EXPECT_EQ(GetLE16(&bytes[8]), 37);
    EXPECT_EQ(bytes[10], depth);
    // Unlike .eba, the word at 12 is 256 at every depth.
    EXPECT_EQ(GetLE16(&bytes[12]), 256);
    EXPECT_EQ(std::memcmp(&bytes[17], "Reserved area", 14), 0);
    EXPECT_EQ(bytes[47], 0);
    RgbImage img;
    ASSERT_EQ(ReadImg(dir.Path("f.img"), img), kPicOk);
    EXPECT_EQ(img.depth, depth);
    EXPECT_EQ(std::memcmp(img.rgb.data(), a.frames.Frame(0), img.rgb.size()), 0);
    std::vector<uint8_t> again;
    // Building from the read pixels reproduces the written file exactly.
    ASSERT_EQ(BuildImg(img.rgb.data(), img.width, img.height, depth, again), kPicOk);
    EXPECT_EQ(again, bytes);

    // A .pht is the same picture behind 20 bytes.
    std::vector<uint8_t> pht(20, 0x5A);
    // Twenty filler bytes, then the whole .img.
    pht.insert(pht.end(), bytes.begin(), bytes.end());
    RgbImage photo;
    ASSERT_EQ(ReadPhtFromBytes(pht.data(), pht.size(), photo), kPicOk);
    EXPECT_EQ(photo.rgb, img.rgb);
  }
}

TEST(BmpExport, DepthOneFrameBottomUpWith360BytesPerRow) {
  Scratch dir;
  Animation a = MakeAnimation(120, 98, 1, 1);
  ASSERT_EQ(WriteFrameBmp(a, 0, dir.Path("f.bmp")), kPicOk);
  const std::vector<uint8_t> b = ReadFile(dir.Path("f.bmp"));
  // Depth 1 still exports as 24-bit: 120 pixels times 3 bytes is 360 per row, already a multiple
  // of four, over 98 rows after a 54-byte header.
  ASSERT_EQ(b.size(), 54u + 360 * 98);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(GetLE32(&b[2]), 54u + 360 * 98);
  EXPECT_EQ(GetLE32(&b[10]), 54u);
  EXPECT_EQ(GetLE32(&b[14]), 40u);
  EXPECT_EQ(GetLE32(&b[18]), 120u);
  EXPECT_EQ(GetLE32(&b[22]), 98u);
  EXPECT_EQ(GetLE16(&b[26]), 1);
  EXPECT_EQ(GetLE16(&b[28]), 24);
  EXPECT_EQ(GetLE32(&b[34]), 360u * 98);
  // Offset 38 is the BMP info header's horizontal resolution field.
  EXPECT_EQ(GetLE32(&b[38]), 2835u);
  EXPECT_EQ(GetLE32(&b[46]), 65536u);
  for (int y : {0, 50, 97})
    for (int x : {0, 7, 119}) {
      const uint8_t* frame = a.frames.Frame(0) + (size_t(y) * 120 + size_t(x)) * 3;
      // Rows are stored bottom-up, so screen row y is BMP row 97 - y, and each pixel is blue,
      // green, red.
      const uint8_t* px = &b[54 + size_t(97 - y) * 360 + size_t(x) * 3];
      EXPECT_EQ(px[2], frame[0]);
      EXPECT_EQ(px[0], frame[2]);
      EXPECT_TRUE(px[0] == 0 || px[0] == 255);
    }
  // An odd width pads each row with zeros to four bytes.
  std::vector<uint8_t> odd;
  const std::vector<uint8_t> rgb(5 * 2 * 3, 0x11);
  ASSERT_EQ(BuildBmp24(rgb.data(), 5, 2, odd), kPicOk);
  // 5 pixels make 15 bytes, padded to 16, so each row's last byte is zero.
  ASSERT_EQ(odd.size(), 54u + 16 * 2);
  EXPECT_EQ(odd[54 + 15], 0);
  EXPECT_EQ(odd[54 + 14], 0x11);
  // The extension is dropped whatever its case, and the frame number gets two digits.
  EXPECT_EQ(ExportFrameName("out/anim.BMP", 7, ".bmp"), "out/anim07.bmp");
  EXPECT_EQ(ExportFrameName("out/anim", 12, ".img"), "out/anim12.img");
}

}  // namespace
}  // namespace tw::picture
