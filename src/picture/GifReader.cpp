#include "picture/GifReader.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "picture/BmpReader.h"
#include "picture/PictureIo.h"

namespace tw::picture {
namespace {

constexpr int kMaxCodes = 4096;
constexpr const char* kEof = "Unexpected EOF in GIF.\nGiving up";

int Fail(Picture& pic, std::string& status, const std::string& text) {
  pic.Clear();
  status = text;
  return 1;
}

// Room past the picture's last index for the decoder: a string that runs
// over the end and the 16-byte block copies.
constexpr size_t kLzwSlack = kMaxCodes + 16;

// Copies len bytes that lie before dst (src + len <= dst) in 16-byte blocks,
// writing up to 15 bytes past the end.
inline void CopyString(uint8_t* dst, const uint8_t* src, size_t len) {
  for (size_t k = 0; k < len; k += 16) {
    uint8_t block[16];
    std::memcpy(block, src + k, 16);
    std::memcpy(dst + k, block, 16);
  }
}

// Decodes the LZW stream into colour indices; out holds pixels + kLzwSlack
// bytes. Every table string is a run of bytes already written, so a code's
// string is copied from where it first went out. Returns "" or a status text.
const char* DecodeLzw(const std::vector<uint8_t>& stream, int minCodeSize, uint8_t* out, size_t pixels,
                      GifInfo& info) {
  uint32_t offset[kMaxCodes];  // where the code's string was first written
  uint16_t length[kMaxCodes];
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  for (int c = 0; c < clear; ++c) {
    offset[c] = 0;
    length[c] = 1;
  }
  int codeSize = minCodeSize + 1;
  int next = clear + 2;
  int prev = -1;
  size_t prevPos = 0;  // where the previous code's string went
  size_t pos = 0;
  uint64_t bitBuf = 0;
  int bitCount = 0;
  size_t in = 0;
  info.maxCodeSize = codeSize;
  constexpr const char* kBadCode = "Error, LZW code outside the table in GIF.\nGiving up";

  while (pos < pixels) {
    if (bitCount < codeSize) {
      if (in + 8 <= stream.size()) {
        // Top the buffer up to at least 56 bits in one go.
        uint64_t word;
        std::memcpy(&word, stream.data() + in, 8);
        bitBuf |= word << bitCount;
        const int take = (63 - bitCount) / 8;
        in += size_t(take);
        bitCount += take * 8;
        bitBuf &= (uint64_t(1) << bitCount) - 1;
      } else {
        while (bitCount < codeSize) {
          if (in >= stream.size()) return kEof;
          bitBuf |= uint64_t(stream[in++]) << bitCount;
          bitCount += 8;
        }
      }
    }
    const int code = int(bitBuf & ((1u << codeSize) - 1));
    bitBuf >>= codeSize;
    bitCount -= codeSize;

    if (code == clear) {
      codeSize = minCodeSize + 1;
      next = clear + 2;
      prev = -1;
      ++info.clearCodes;
      continue;
    }
    if (code == end) break;

    size_t len;
    if (prev < 0) {
      if (code > clear) return kBadCode;
      out[pos] = uint8_t(code);
      len = 1;
    } else if (code < next) {
      if (code < clear) {
        out[pos] = uint8_t(code);
        len = 1;
      } else {
        len = length[code];
        CopyString(out + pos, out + offset[code], len);
      }
      // The new entry: the previous string and this one's first byte, which
      // follow each other in the output.
      if (next < kMaxCodes) {
        offset[next] = uint32_t(prevPos);
        length[next] = uint16_t(length[prev] + 1);
        ++next;
      }
    } else if (code == next && next < kMaxCodes) {
      // The previous string and its own first byte: copied byte by byte, as
      // its last byte is the first one written here.
      len = size_t(length[prev]) + 1;
      for (size_t k = 0; k < len; ++k) out[pos + k] = out[prevPos + k];
      offset[next] = uint32_t(prevPos);
      length[next] = uint16_t(len);
      ++next;
    } else {
      return kBadCode;
    }
    if (next == (1 << codeSize) && codeSize < 12) {
      ++codeSize;
      if (codeSize > info.maxCodeSize) info.maxCodeSize = codeSize;
    }
    prev = code;
    prevPos = pos;
    pos += len;  // what lies past the picture's last pixel is dropped
  }
  if (pos < pixels) return kEof;
  return "";
}

}  // namespace

namespace {
int Read(const uint8_t* data, size_t size, const std::string& name, Picture& pic, std::string& status,
         GifInfo* infoOut, ChooseSize choose, void* context) {
  pic.Clear();
  GifInfo info;
  if (size < 6) return Fail(pic, status, "Error reading GIF Magic #\n" + name);
  if (std::memcmp(data, "GIF", 3) != 0) return Fail(pic, status, "Error, " + name + " is not a valid .GIF file");
  if (std::memcmp(data + 3, "87a", 3) == 0) {
    info.version = 87;
  } else if (std::memcmp(data + 3, "89a", 3) == 0) {
    info.version = 89;
  } else {
    return Fail(pic, status, "Error, Bad GIF Version number");
  }
  if (size < 13) return Fail(pic, status, "Error, failed to GIF read screen descriptor.\nGiving up");
  info.screenWidth = data[6] | (data[7] << 8);
  info.screenHeight = data[8] | (data[9] << 8);
  const uint8_t screenFlags = data[10];
  const uint8_t aspect = data[12];
  size_t at = 13;

  // Colour indices past a table's end are black.
  uint8_t global[256][3] = {};
  if (screenFlags & 0x80) {
    const size_t entries = size_t(2) << (screenFlags & 7);
    if (size - at < entries * 3) return Fail(pic, status, "Error reading GIF colormap");
    std::memcpy(global, data + at, entries * 3);
    at += entries * 3;
    info.globalTable = true;
  }
  if (aspect != 0 && aspect != 49) info.note = "Non-square pixels in GIF image.\nIgnoring that fact...";

  for (;;) {
    if (at >= size) return Fail(pic, status, kEof);
    const uint8_t block = data[at++];
    if (block == '!') {
      if (at >= size) return Fail(pic, status, "Error on extension read.\nGiving up");
      const uint8_t label = data[at++];
      bool firstSub = true;
      for (;;) {
        if (at >= size) return Fail(pic, status, "Error on extension read.\nGiving up");
        const size_t n = data[at++];
        if (n == 0) break;
        if (size - at < n) return Fail(pic, status, "Error on extension read.\nGiving up");
        if (label == 0xF9 && firstSub && n >= 4) {
          info.disposal = (data[at] >> 2) & 7;
          info.delay = data[at + 1] | (data[at + 2] << 8);
          info.transparentIndex = (data[at] & 1) ? data[at + 3] : -1;
        }
        firstSub = false;
        at += n;
      }
      continue;
    }
    if (block != ',') continue;  // anything else between blocks is skipped

    if (size - at < 9) return Fail(pic, status, "Error on dimension read\nGiving up");
    const int width = data[at + 4] | (data[at + 5] << 8);
    const int height = data[at + 6] | (data[at + 7] << 8);
    const uint8_t flags = data[at + 8];
    at += 9;
    uint8_t local[256][3] = {};
    const uint8_t(*table)[3] = global;
    if (flags & 0x80) {
      const size_t entries = size_t(2) << (flags & 7);
      if (size - at < entries * 3) return Fail(pic, status, "Error reading GIF file\nLocalColorMap\nGiving up");
      std::memcpy(local, data + at, entries * 3);
      at += entries * 3;
      table = local;
      info.localTable = true;
    }
    info.interlaced = (flags & 0x40) != 0;
    if (width == 0 || height == 0)
      return Fail(pic, status, "Zero-sized GIF image (" + std::to_string(width) + "x" + std::to_string(height) +
                                   ").\nGiving up");

    // The image data: the minimum code size, then sub-blocks up to an empty one.
    if (at >= size) return Fail(pic, status, kEof);
    const int minCodeSize = data[at++];
    if (minCodeSize < 2 || minCodeSize > 8)
      return Fail(pic, status, "Error, bad LZW code size " + std::to_string(minCodeSize) + " in GIF.\nGiving up");
    std::vector<uint8_t> stream;
    for (;;) {
      if (at >= size) break;  // a missing terminator is tolerated; missing pixels are not
      const size_t n = data[at++];
      if (n == 0) break;
      if (size - at < n) return Fail(pic, status, kEof);
      stream.insert(stream.end(), data + at, data + at + n);
      at += n;
    }
    // Each code gives at most 4096 pixels: a stream too short for the picture
    // fails before the picture is allocated.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (pixels > kMaxPicturePixels) return Fail(pic, status, "Out of Memory in GIFRead");
    const uint64_t maxCodes = uint64_t(stream.size()) * 8 / uint64_t(minCodeSize + 1);
    if (pixels > maxCodes * kMaxCodes) return Fail(pic, status, kEof);
    // Every index is written before it is read: the decoder fails unless it
    // fills the whole picture.
    std::unique_ptr<uint8_t[]> indices(new (std::nothrow) uint8_t[size_t(pixels) + kLzwSlack]);
    if (!indices) return Fail(pic, status, "Out of Memory in GIFRead");
    const char* lzw = DecodeLzw(stream, minCodeSize, indices.get(), size_t(pixels), info);
    if (*lzw) return Fail(pic, status, lzw);

    // Rows come top-down (or in the four interlace passes); the picture is
    // bottom-up, blue-green-red. With a new size only the rows and pixels the
    // nearest-neighbour scaling takes are looked up.
    std::vector<int> stored(static_cast<size_t>(height));  // top-down row -> its place in the data
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    if (info.interlaced) {
      int i = 0;
      for (int pass = 0; pass < 4; ++pass)
        for (int r = kPassStart[pass]; r < height; r += kPassStep[pass]) stored[size_t(r)] = i++;
    } else {
      for (int r = 0; r < height; ++r) stored[size_t(r)] = r;
    }
    int nw = width, nh = height;
    if (choose && !choose(context, width, height, nw, nh)) return Fail(pic, status, "Out of Memory in GIFRead");
    if (infoOut) *infoOut = info;
    if (nw <= 0 || nh <= 0) {
      status = "OK";
      return 0;
    }
    if (!pic.Allocate(nw, nh)) return Fail(pic, status, "Out of Memory in GIFRead");
    for (int y = 0; y < nh; ++y) {
      const int sy = choose ? int(int64_t(height) * y / nh) : y;  // buffer row, bottom-up
      const uint8_t* src = indices.get() + size_t(stored[size_t(height - 1 - sy)]) * size_t(width);
      uint8_t* dst = pic.Row(y);
      for (int x = 0; x < nw; ++x, dst += 3) {
        const uint8_t* c = table[src[choose ? int(int64_t(width) * x / nw) : x]];
        dst[0] = c[2];
        dst[1] = c[1];
        dst[2] = c[0];
      }
    }
    status = "OK";
    return 0;
  }
}
}  // namespace

int ReadGif(const uint8_t* data, size_t size, const std::string& name, Picture& pic, std::string& status,
            GifInfo* info) {
  return Read(data, size, name, pic, status, info, nullptr, nullptr);
}

int ReadGifScaled(const uint8_t* data, size_t size, const std::string& name, ChooseSize choose, void* context,
                  Picture& scaled, std::string& status) {
  return Read(data, size, name, scaled, status, nullptr, choose, context);
}

int ReadGifFile(const std::string& path, Picture& pic, std::string& status, GifInfo* info) {
  if (path.empty()) {
    pic.Clear();
    status = "No Name Given";
    return 1;
  }
  std::vector<uint8_t> data;
  if (ReadPictureFile(path, data, kMaxImportFileBytes) != 0) {
    pic.Clear();
    status = "Cant open GIF :\n" + path;
    return 1;
  }
  return ReadGif(data.data(), data.size(), path, pic, status, info);
}

}  // namespace tw::picture
