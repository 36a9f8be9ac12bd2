/*
 * Decodes uncompressed BMP data of 1, 4, 8 or 24 bits per pixel into a Picture of three-byte
 * pixels, at its own size or at one a callback chooses. ReadBmp and ReadBmpScaled both go through
 * Read, which checks the header, the colour table and the pixel area's bounds before touching
 * pixels, then copies or samples the rows. Each result is 0 with status "OK", or 1 with the
 * picture cleared and status holding the message. ReadBmpFile first loads the file through
 * ReadPictureFile within kMaxImportFileBytes.
 */
#include "picture/BmpReader.h"

#include <cstring>
#include <vector>

#include "base/Bytes.h"
#include "picture/PictureIo.h"

namespace tw::picture {
namespace {

int Fail(Picture& pic, std::string& status, const std::string& text) {
  pic.Clear();
  status = text;
  return 1;
}

}  // namespace

namespace {
int Read(const uint8_t* data, size_t size, Picture& pic, std::string& status, ChooseSize choose, void* context) {
  pic.Clear();
  // Checked before the length so that data that is not a BMP gets its own message.
  if (size < 2 || data[0] != 'B' || data[1] != 'M') return Fail(pic, status, "Not a valid BMP File");
  if (size < 54) return Fail(pic, status, "Read Error!");
  // These fields sit at fixed offsets in the 14-byte file header and the 40-byte information
  // header, which is why 54 bytes are needed.
  const uint32_t dataOffset = GetLE32(data + 10);
  const uint32_t infoSize = GetLE32(data + 14);
  const int32_t width = int32_t(GetLE32(data + 18));
  const int32_t rawHeight = int32_t(GetLE32(data + 22));
  const int bits = GetLE16(data + 28);
  const uint32_t compression = GetLE32(data + 30);
  const uint32_t coloursUsed = GetLE32(data + 46);

  // Shorter information headers lay these fields out differently and are refused.
  if (infoSize < 40) return Fail(pic, status, "Unsupported BMP header of " + std::to_string(infoSize) + " bytes");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
    return Fail(pic, status,
                "Unsupported BMP of " + std::to_string(bits) + " bits per pixel (only 1, 4, 8 and 24 are read)");
  if (compression != 0) return Fail(pic, status, "This is a compressed file.");
  // A negative height marks rows stored top-down.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
    return Fail(pic, status, "Zero-sized BMP picture (" + std::to_string(width) + "x" + std::to_string(rawHeight) + ")");
  // INT32_MIN was refused above because its negation overflows.
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;

  // The colour table follows the information header.
  uint8_t palette[256][4] = {};
  uint64_t position = 14 + uint64_t(infoSize);
  if (bits <= 8) {
    // A coloursUsed of 0 means the full table of 2^bits entries; 4 bits gives 16 entries of 4
    // bytes each.
    const uint64_t entries = coloursUsed ? coloursUsed : (uint64_t(1) << bits);
    const uint64_t tableEnd = position + 4 * entries;
    if (tableEnd > dataOffset || tableEnd > size) return Fail(pic, status, "Corrupt palette");
    // Entries past 256 are bounds-checked but not kept, since no pixel value above 255 can occur.
    const uint64_t kept = entries < 256 ? entries : 256;
    std::memcpy(palette, data + position, size_t(kept) * 4);
    position = tableEnd;
  }
  // With 24 bits no table is read, but the header must still end before the pixels.
  if (position > dataOffset) return Fail(pic, status, "Corrupt palette");

  // Each row is padded to a multiple of 4 bytes; width 10 at 4 bits gives (40 + 31) / 32 = 2
  // words, 8 bytes.
  const uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
  // 64-bit products, and subtracting only after the offset is checked, keep this test from
  // wrapping.
  if (uint64_t(dataOffset) > size || rowBytes * uint64_t(height) > size - dataOffset)
    return Fail(pic, status, "Read Error");
  // Without a new size every row and pixel is taken; with one only those the
  // nearest-neighbour scaling takes: buffer row height * y / nh, pixel width * x / nw.
  int nw = width, nh = height;
  // The callback may change nw and nh; its false is reported as an allocation failure.
  if (choose && !choose(context, width, height, nw, nh)) return Fail(pic, status, "Memory alloc Failed");
  // A chosen size that is not positive succeeds with the picture left empty.
  if (nw <= 0 || nh <= 0) {
    status = "OK";
    return 0;
  }
  if (!pic.Allocate(nw, nh)) return Fail(pic, status, "Memory alloc Failed");
  // perByte is the pixels in one byte; mask isolates one pixel's bits.
  const int perByte = bits == 24 ? 1 : 8 / bits;
  const int mask = (1 << (bits == 24 ? 8 : bits)) - 1;
  for (int32_t y = 0; y < nh; ++y) {
    // Height 100 scaled to nh 40: row 39 takes source row 100 * 39 / 40 = 97.
    const int32_t sy = choose ? int32_t(int64_t(height) * y / nh) : y;
    // Rows stored bottom-up hold the picture's last row first, so row sy lies at height - 1 - sy.
    const uint8_t* src = data + dataOffset + rowBytes * uint64_t(topDown ? height - 1 - sy : sy);
    uint8_t* dst = pic.Row(y);
    // Unscaled 24-bit rows are in the same byte order the palette path writes, so they are copied
    // whole.
    if (bits == 24 && !choose) {
      std::memcpy(dst, src, size_t(width) * 3);
      continue;
    }
    for (int32_t x = 0; x < nw; ++x, dst += 3) {
      const int32_t sx = choose ? int32_t(int64_t(width) * x / nw) : x;
      const uint8_t* c;
      if (bits == 24) {
        c = src + 3 * size_t(sx);
      } else {
        // Pixels fill each byte from its high bits; at 4 bits, sx 3 reads byte 1 with shift 8 - 4
        // * 2 = 0, the low nibble.
        const int shift = 8 - bits * (1 + sx % perByte);
        c = palette[(src[sx / perByte] >> shift) & mask];
      }
      dst[0] = c[0];
      dst[1] = c[1];
      dst[2] = c[2];
    }
  }
  status = "OK";
  return 0;
}
}  // namespace

int ReadBmp(const uint8_t* data, size_t size, Picture& pic, std::string& status) {
  return Read(data, size, pic, status, nullptr, nullptr);
}

int ReadBmpScaled(const uint8_t* data, size_t size, ChooseSize choose, void* context, Picture& scaled,
                  std::string& status) {
  return Read(data, size, scaled, status, choose, context);
}

int ReadBmpFile(const std::string& path, Picture& pic, std::string& status) {
  std::vector<uint8_t> data;
  // Any nonzero result from the reader is reported as a file that cannot be opened.
  if (ReadPictureFile(path, data, kMaxImportFileBytes) != 0) {
    pic.Clear();
    status = "Can't open file for reading :\n" + path;
    return 1;
  }
  return ReadBmp(data.data(), data.size(), pic, status);
}

}  // namespace tw::picture
