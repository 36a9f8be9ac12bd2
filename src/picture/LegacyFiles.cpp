/*
 * Reads the legacy one-bit animation files from a byte buffer or, through ReadPictureFile, from
 * disk. The index reader checks the 100-byte header and lists the frame records after it, each an
 * 18-byte head plus a bitmap sized by kind. The frame reader takes one of those offsets and
 * converts that record's bitmap into a handset layout. The file wrappers read the whole file again
 * on each call.
 */
#include "picture/LegacyFiles.h"

#include <cstring>

#include "base/Bytes.h"
#include "picture/EbaFile.h"
#include "picture/PictureIo.h"
#include "picture/PictureModel.h"

namespace tw::picture {
namespace {

constexpr char kPcaMagic[32] = "ZE Zarirav Data - DA Zivuriv\x1A\0\0";
constexpr char kPca2Magic[32] = "ZE ZariravData2 - DA Zivuriv\x1A\0\0";
constexpr size_t kFramesAt = 100;
constexpr size_t kRecordHead = 18;  // 16-byte name, 16-bit delay
constexpr int kBands = 12;
constexpr int kRows = 96;

// Stops at the first zero byte or after width bytes, so the field needs no terminator.
std::string FieldText(const uint8_t* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

int ReadPcaIndexFromBytes(const uint8_t* data, size_t size, PcaIndex& index, std::string* message) {
  index = PcaIndex{};
  if (size < kFramesAt) {
    SetMessage(message, "legacy animation file shorter than its 100-byte header");
    // A file too short to compare the magic is a format error; one with a magic but a short header
    // is a read failure.
    return size < 32 ? kPicBadFormat : kPicReadFailed;
  }
  if (std::memcmp(data, kPcaMagic, 32) == 0) {
    index.kind = kLegacyPca;
  } else if (std::memcmp(data, kPca2Magic, 32) == 0) {
    index.kind = kLegacyPca2;
  } else {
    SetMessage(message, "not a legacy animation file (neither legacy magic)");
    return kPicBadFormat;
  }
  index.title = FieldText(data + 64, 32);
  const int32_t count = int32_t(GetLE32(data + 96));
  if (count < 0) {
    SetMessage(message, "legacy animation file with a negative frame count");
    return kPicBadFormat;
  }
  const size_t record = kRecordHead + size_t(kLegacyFrameSizes[index.kind]);
  // Compared in 64 bits against the bytes after the header (size is at least 100 here). Example:
  // two .pca frames need 2 * (18 + 612) = 1260 bytes.
  if (uint64_t(count) * record > size - kFramesAt) {
    SetMessage(message, std::to_string(count) + " frames need " + std::to_string(kFramesAt + count * record) +
                            " bytes, the file has " + std::to_string(size));
    return kPicReadFailed;
  }
  index.count = count;
  index.frames.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = kFramesAt + size_t(i) * record;
    PcaFrameInfo& f = index.frames[size_t(i)];
    f.offset = at;
    f.name = FieldText(data + at, 16);
    f.delay = int16_t(GetLE16(data + at + 16));
  }
  return kPicOk;
}

int ReadPcaIndex(const std::string& path, PcaIndex& index, std::string* message) {
  std::vector<uint8_t> data;
  if (ReadPictureFile(path, data, kMaxHandsetFileBytes) != kPicOk) {
    SetMessage(message, "cannot open " + path);
    return kPicOpenFailed;
  }
  return ReadPcaIndexFromBytes(data.data(), data.size(), index, message);
}

int ReadLegacyFrameFromBytes(const uint8_t* data, size_t size, size_t offset, int kind, int layout,
                             LegacyFrame& frame, std::string* message) {
  // This also zeroes out, which the 768-byte conversion relies on because it only ORs bits in.
  frame = LegacyFrame{};
  if (kind != kLegacyPca && kind != kLegacyPca2) {
    SetMessage(message, "unknown legacy frame kind " + std::to_string(kind));
    return kPicBadArgument;
  }
  const size_t bitmapSize = size_t(kLegacyFrameSizes[kind]);
  // Testing offset > size first keeps size - offset from wrapping.
  if (offset > size || size - offset < kRecordHead + bitmapSize) {
    SetMessage(message, "legacy frame record at " + std::to_string(offset) + " runs past the end of the file");
    return kPicReadFailed;
  }
  const uint8_t* rec = data + offset;
  frame.name = FieldText(rec, 16);
  frame.delay = int16_t(GetLE16(rec + 16));
  const uint8_t* src = rec + kRecordHead;
  const int columns = kind == kLegacyPca ? 51 : 64;
  uint8_t* out = frame.out.data();
  // Both kinds store bands of columns bytes each, while the 612-byte layout is 51 columns of 12
  // band bytes, so this transposes, taking columns 6 to 56 of a .pca2.
  if (layout == 612) {
    const int shift = kind == kLegacyPca ? 0 : 6;
    for (int col = 0; col < 51; ++col)
      for (int band = 0; band < kBands; ++band) out[col * kBands + band] = src[band * columns + col + shift];
  } else {
    const int shift = kind == kLegacyPca ? 6 : 0;
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < columns; ++col) {
        // Source bits go top row first, high bit first; out[(c / 8) * 96 + row] holds eight
        // columns, low bit first. Example: .pca row 10, column 0 reads byte 51, bit 0x20, and sets
        // bit 0x40 of out[10].
        if (!(src[(row / 8) * columns + col] & (0x80 >> (row % 8)))) continue;
        const int c = col + shift;
        out[(c / 8) * kRows + row] |= uint8_t(1 << (c % 8));
      }
  }
  return kPicOk;
}

int ReadLegacyFrame(const std::string& path, size_t offset, int kind, int layout, LegacyFrame& frame,
                    std::string* message) {
  std::vector<uint8_t> data;
  if (ReadPictureFile(path, data, kMaxHandsetFileBytes) != kPicOk) {
    SetMessage(message, "cannot open " + path);
    return kPicOpenFailed;
  }
  return ReadLegacyFrameFromBytes(data.data(), data.size(), offset, kind, layout, frame, message);
}

}  // namespace tw::picture
