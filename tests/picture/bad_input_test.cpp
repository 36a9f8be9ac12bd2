// Truncated and corrupted files of every format give a result and a message,
// never a crash or an overrun (the tests run under AddressSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "TestFiles.h"
#include "base/Bytes.h"
#include "picture/BmpReader.h"
#include "picture/EbaFile.h"
#include "picture/GifReader.h"
#include "picture/ImgFile.h"
#include "picture/JpegReader.h"
#include "picture/LegacyFiles.h"

namespace tw::picture {
namespace {

using testing::FillPattern;
using testing::Scratch;
using testing::WriteFile;

// Each read copies the bytes into a buffer of exactly their size, so a read
// past the end is an AddressSanitizer report.
using Reader = std::function<int(const uint8_t*, size_t, std::string&)>;

// When size is 0, a one-byte buffer is allocated but the reader is told 0 and nothing is copied.
// bytes must hold at least size bytes.
int ReadExact(const Reader& read, const std::vector<uint8_t>& bytes, size_t size, std::string& message) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(copy.get(), bytes.data(), size);
  return read(copy.get(), size, message);
}

std::vector<uint8_t> SmallEba(int depth) {
  Animation a;
  a.geometry = ScreenGeometry{80, 60, depth};
  // Two 80 x 60 frames filled with seed 7 at the given depth.
  FillPattern(a, 2, 7);
  std::vector<uint8_t> out;
  BuildEba(a, out);
  return out;
}

std::vector<uint8_t> SmallAn1() {
  std::vector<uint8_t> f = {'a', 'n', '1', 0, 0, 4, 2, 2, 0, 3, 0, 5};
  // The header is followed by 2 x 2400 bytes of 0x1B.
  f.resize(f.size() + 2 * 2400, 0x1B);
  return f;
}

std::vector<uint8_t> SmallPca(int kind) {
  std::vector<uint8_t> f(100, 0);
  std::memcpy(f.data(), kind == 0 ? "ZE Zarirav Data - DA Zivuriv\x1A" : "ZE ZariravData2 - DA Zivuriv\x1A", 29);
  // The count at offset 96 is 2, and the file is grown to two blocks of 18 plus
  // kLegacyFrameSizes[kind] bytes after the 100-byte header; the "pca count" cases spoil that same
  // field.
  PutLE32(&f[96], 2);
  f.resize(100 + 2 * (18 + size_t(kLegacyFrameSizes[kind])), 0x5A);
  return f;
}

std::vector<uint8_t> SmallImg(int depth, int w = 9, int h = 5) {
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3, 0x77);
  std::vector<uint8_t> out;
  BuildImg(rgb.data(), w, h, depth, out);
  return out;
}

std::vector<uint8_t> SmallBmp(int bits) {
  // 5 x 3 at 1, 4 or 8 bits with a full palette, or 24 bits.
  const int w = 5, h = 3;
  // The palette is 4 bytes per entry for each of the 2^bits colours, so 1 bit gives 8 bytes and 8
  // bits give 1024 bytes. It is empty at 24 bits.
  const uint32_t palette = bits <= 8 ? (4u << bits) : 0;
  // Each row is rounded up to a multiple of 4 bytes. With width 5: 24 bits give 16, 8 bits give 8,
  // and 1 or 4 bits give 4.
  const uint32_t row = ((uint32_t(w) * uint32_t(bits) + 31) / 32) * 4;
  std::vector<uint8_t> f(54 + palette + row * h, 0x33);
  f[0] = 'B';
  f[1] = 'M';
  PutLE32(&f[2], uint32_t(f.size()));
  PutLE32(&f[10], 54 + palette);
  PutLE32(&f[14], 40);
  PutLE32(&f[18], w);
  PutLE32(&f[22], h);
  PutLE16(&f[26], 1);
  PutLE16(&f[28], uint16_t(bits));
  PutLE32(&f[30], 0);
  PutLE32(&f[46], 0);
  return f;
}

// A tiny GIF: 4 x 2, two-colour global table, min code size 2, the given codes.
std::vector<uint8_t> TinyGif(const std::vector<int>& codes, int width = 4, int height = 2) {
  std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a', uint8_t(width), 0, uint8_t(height), 0, 0x80, 0, 0,
                            0,   0,   0,   255, 255, 255, ',',          0, 0, 0,               0, uint8_t(width),
                            0,   uint8_t(height), 0, 0, 2};
  // Codes start 3 bits wide and widen as the decoder's table grows.
  std::vector<uint8_t> data;
  uint32_t buf = 0;
  // The codes start 3 bits wide, and new table entries begin at 6. Codes are packed least
  // significant bit first.
  int bits = 0, size = 3, next = 6;
  bool first = true;
  for (int c : codes) {
    buf |= uint32_t(c) << bits;
    bits += size;
    while (bits >= 8) {
      data.push_back(uint8_t(buf));
      buf >>= 8;
      bits -= 8;
    }
    if (c == 4) {
      size = 3;
      next = 6;
      first = true;
    } else if (c != 5) {
      // The first code after a clear adds no entry. A code widens the following ones once next
      // reaches 1 << size. For {4,0,1,0,1,6,6,5}, next reaches 8 at the second 0, so 1, 6, 6 and 5
      // are written 4 bits wide.
      if (!first && ++next == (1 << size) && size < 12) ++size;
      first = false;
    }
  }
  if (bits) data.push_back(uint8_t(buf));
  // All data goes into a single sub-block with a one-byte length, so the packed codes must fit in
  // 255 bytes.
  g.push_back(uint8_t(data.size()));
  g.insert(g.end(), data.begin(), data.end());
  g.push_back(0);
  g.push_back(';');
  return g;
}

struct Format {
  const char* name;
  std::vector<uint8_t> good;
  Reader read;
};

std::vector<Format> Formats() {
  // One animation serves every read: the frame store is large.
  static Animation a;
  const auto eba = [](const uint8_t* d, size_t n, std::string& m) { return LoadEbaFromBytes(d, n, a, &m); };
  const auto preview = [](const uint8_t* d, size_t n, std::string& m) {
    RgbImage img;
    return ReadEbaFrameFromBytes(d, n, 1, img, &m);
  };
  const auto an1 = [](const uint8_t* d, size_t n, std::string& m) { return ImportAn1FromBytes(d, n, a, &m); };
  const auto pca = [](const uint8_t* d, size_t n, std::string& m) {
    PcaIndex index;
    int r = ReadPcaIndexFromBytes(d, n, index, &m);
    if (r != kPicOk) return r;
    LegacyFrame f;
    // The second step reads the last frame that the index lists, so a truncation anywhere up to
    // that frame's end must fail.
    return ReadLegacyFrameFromBytes(d, n, index.frames.back().offset, index.kind, 768, f, &m);
  };
  const auto img = [](const uint8_t* d, size_t n, std::string& m) {
    RgbImage out;
    return ReadImgFromBytes(d, n, out, &m);
  };
  const auto pht = [](const uint8_t* d, size_t n, std::string& m) {
    RgbImage out;
    return ReadPhtFromBytes(d, n, out, &m);
  };
  const auto bmp = [](const uint8_t* d, size_t n, std::string& m) {
    Picture p;
    return ReadBmp(d, n, p, m);
  };
  const auto gif = [](const uint8_t* d, size_t n, std::string& m) {
    Picture p;
    return ReadGif(d, n, "t.gif", p, m);
  };
  // A pht input is 20 zero bytes followed by a depth-2 IMG file.
  std::vector<uint8_t> phtBytes(20, 0);
  const std::vector<uint8_t> inner = SmallImg(2);
  phtBytes.insert(phtBytes.end(), inner.begin(), inner.end());
  // The cases of HeadersThatClaimMoreThanTheFileHolds pick formats by position in this list, so
  // reordering it changes what they test.
  return {
      {"eba depth 1", SmallEba(1), eba},     {"eba depth 16", SmallEba(16), eba},
      {"eba preview", SmallEba(24), preview}, {"an1", SmallAn1(), an1},
      {"pca", SmallPca(0), pca},             {"pca2", SmallPca(1), pca},
      {"img depth 1", SmallImg(1), img},      {"img depth 24", SmallImg(24), img},
      {"pht", phtBytes, pht},                 {"bmp 1", SmallBmp(1), bmp},
      {"bmp 4", SmallBmp(4), bmp},            {"bmp 8", SmallBmp(8), bmp},
      {"bmp 24", SmallBmp(24), bmp},          {"gif", TinyGif({4, 0, 1, 0, 1, 6, 6, 5}), gif},
  };
}

TEST(BadInput, EveryTruncationFailsWithAMessage) {
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.name);
    std::string message;
    ASSERT_EQ(ReadExact(f.read, f.good, f.good.size(), message), 0) << message;
    // A GIF's block terminator and trailer are not needed for its pixels.
    const size_t needed = std::string(f.name) == "gif" ? f.good.size() - 2 : f.good.size();
    for (size_t n = 0; n < needed; ++n) {
      message.clear();
      ASSERT_NE(ReadExact(f.read, f.good, n, message), 0) << "truncated to " << n;
      ASSERT_FALSE(message.empty()) << "truncated to " << n;
    }
  }
}

TEST(BadInput, HeadersThatClaimMoreThanTheFileHolds) {
  const struct {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    // For example, 0 is "eba depth 1", 3 is "an1", 6 is "img depth 1" and 12 is "bmp 24".
    size_t format;  // index into Formats()
    int result;
  } cases[] = {
      {"eba frame count", [](auto& b) { b[48] = 3; }, 0, kPicReadFailed},
      {"eba width", [](auto& b) { PutLE16(&b[4], 128); }, 1, kPicReadFailed},
      {"an1 frames", [](auto& b) { b[7] = 3; }, 3, kPicReadFailed},
      {"an1 entries", [](auto& b) { b[6] = 129; }, 3, kPicBadFormat},
      {"pca count", [](auto& b) { PutLE32(&b[96], 0x7FFFFFFF); }, 4, kPicReadFailed},
      {"pca negative count", [](auto& b) { PutLE32(&b[96], 0x80000000u); }, 4, kPicBadFormat},
      {"img size", [](auto& b) { PutLE16(&b[4], 0xFFFF); }, 6, kPicReadFailed},
      {"img depth", [](auto& b) { b[10] = 3; }, 7, kPicBadFormat},
      {"bmp height", [](auto& b) { PutLE32(&b[22], 0x7FFFFFFF); }, 12, 1},
      {"bmp data offset", [](auto& b) { PutLE32(&b[10], 0xFFFFFFF0u); }, 12, 1},
  };
  const std::vector<Format> formats = Formats();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = formats[c.format].good;
    c.spoil(bytes);
    std::string message;
    EXPECT_EQ(ReadExact(formats[c.format].read, bytes, bytes.size(), message), c.result);
    EXPECT_FALSE(message.empty());
  }
}

TEST(BadInput, BmpStatusTexts) {
  const struct {
    const char* name;
    int bits;
    std::function<void(std::vector<uint8_t>&)> spoil;
    std::string status;
  } cases[] = {
      {"not BM", 24, [](auto& b) { b[1] = 'X'; }, "Not a valid BMP File"},
      {"palette offset lies", 8, [](auto& b) { PutLE32(&b[10], 54); }, "Corrupt palette"},
      {"colours used too many", 4, [](auto& b) { PutLE32(&b[46], 1000000); }, "Corrupt palette"},
      {"pixels past the end", 24, [](auto& b) { PutLE32(&b[10], uint32_t(b.size() - 10)); }, "Read Error"},
      {"16 bits", 24, [](auto& b) { PutLE16(&b[28], 16); }, "Unsupported BMP of 16 bits per pixel (only 1, 4, 8 and 24 are read)"},
      {"32 bits", 24, [](auto& b) { PutLE16(&b[28], 32); }, "Unsupported BMP of 32 bits per pixel (only 1, 4, 8 and 24 are read)"},
      {"zero width", 24, [](auto& b) { PutLE32(&b[18], 0); }, "Zero-sized BMP picture (0x3)"},
      {"zero height", 8, [](auto& b) { PutLE32(&b[22], 0); }, "Zero-sized BMP picture (5x0)"},
      {"compressed", 8, [](auto& b) { PutLE32(&b[30], 1); }, "This is a compressed file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = SmallBmp(c.bits);
    c.spoil(bytes);
    Picture p;
    std::string status;
    // Every spoiled file must return 1, set the exact status text and leave the picture empty.
    EXPECT_EQ(ReadBmp(bytes.data(), bytes.size(), p, status), 1);
    EXPECT_EQ(status, c.status);
    EXPECT_TRUE(p.Empty());
  }
  // A top-down file (negative height) reads with its rows turned.
  std::vector<uint8_t> bytes = SmallBmp(24);
  // At 24 bits there is no palette, so byte 54 is the first pixel of the first stored row. After
  // the negative height turns the rows, it must appear in Row(2), the top of the bottom-up
  // picture.
  bytes[54] = 0x01;  // first stored row: the top row
  PutLE32(&bytes[22], uint32_t(-3));
  Picture p;
  std::string status;
  ASSERT_EQ(ReadBmp(bytes.data(), bytes.size(), p, status), 0) << status;
  EXPECT_EQ(p.Row(2)[0], 0x01);
  EXPECT_EQ(p.Row(0)[0], 0x33);
}

TEST(BadInput, GifStatusTexts) {
  const std::vector<uint8_t> good = TinyGif({4, 0, 1, 0, 1, 6, 6, 5});
  Picture p;
  std::string status;
  ASSERT_EQ(ReadGif(good.data(), good.size(), "t.gif", p, status), 0) << status;
  // Codes: clear, 0, 1, 0, 1 (adding 6 = "0 1", 7 = "1 0", ...), then 6 twice:
  // pixels 0 1 0 1 / 0 1 0 1 of the 4 x 2 picture, black and white.
  EXPECT_EQ(p.Row(1)[0], 0);
  EXPECT_EQ(p.Row(1)[3], 255);
  EXPECT_EQ(p.Row(0)[0], 0);
  EXPECT_EQ(p.Row(0)[9], 255);

  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string status;
  } cases[] = {
      {"short magic", {'G', 'I'}, "Error reading GIF Magic #\nt.gif"},
      {"not GIF", {'P', 'N', 'G', '8', '9', 'a'}, "Error, t.gif is not a valid .GIF file"},
      {"version", {'G', 'I', 'F', '9', '0', 'a'}, "Error, Bad GIF Version number"},
      {"screen", {'G', 'I', 'F', '8', '7', 'a', 1, 0}, "Error, failed to GIF read screen descriptor.\nGiving up"},
      {"code past the table", TinyGif({4, 0, 7, 1, 5}), "Error, LZW code outside the table in GIF.\nGiving up"},
      {"first code not a colour", TinyGif({4, 6, 5}), "Error, LZW code outside the table in GIF.\nGiving up"},
      {"too few pixels", TinyGif({4, 0, 1, 5}), "Unexpected EOF in GIF.\nGiving up"},
      {"zero width", TinyGif({4, 0, 5}, 0, 2), "Zero-sized GIF image (0x2).\nGiving up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadGif(c.bytes.data(), c.bytes.size(), "t.gif", p, status), 1);
    EXPECT_EQ(status, c.status);
    EXPECT_TRUE(p.Empty());
  }
  // The file reaches the trailer with no image, which is reported as an unexpected end of file.
  std::vector<uint8_t> noImage = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, '!', 0xF9, 4, 1, 2, 0, 3, 0, ';'};
  EXPECT_EQ(ReadGif(noImage.data(), noImage.size(), "t.gif", p, status), 1);
  EXPECT_EQ(status, "Unexpected EOF in GIF.\nGiving up");
}

TEST(BadInput, CorruptJpegReturnsInsteadOfExiting) {
  Scratch dir;
  WriteFile(dir.Path("bad.jpg"), {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x05, 0x08, 0x00});
  Picture p;
  std::string status;
  EXPECT_EQ(ReadJpegFile(dir.Path("bad.jpg"), p, status), 1);
  // The rfind at position 0 checks only that the status starts with this text.
  EXPECT_EQ(status.rfind("JPEG 파일을 읽어들일 때 에러가 발생하였습니다.", 0), 0u) << status;
  EXPECT_TRUE(p.Empty());
  // p and status are reused; a missing file must give the path followed by this fixed text and a
  // newline.
  EXPECT_EQ(ReadJpegFile(dir.Path("missing.jpg"), p, status), 1);
  EXPECT_EQ(status, dir.Path("missing.jpg") + " 파일을 열 수 없습니다.\n");
}

}  // namespace
}  // namespace tw::picture
